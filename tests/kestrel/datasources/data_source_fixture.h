// What the data-page tests share: a scratch folder, the in-memory Geosoft backend with its
// session, and the source that the pages read and hold open.
#pragma once

#include <gtest/gtest.h>

#include "common/recording_prompt.h"
#include "kestrel/datasources/data_file_columns.h"
#include "platform/geosoft/fake_geosoft.h"
#include "support/test_support.h"

namespace ostrel::kestrel {

struct DataSourceFixture : ::testing::Test {
  test::ScratchFolder folder;
  platform::FakeGeosoft geosoft;
  RecordingPrompt prompt;
  GeosoftSession session{geosoft, prompt, "kestrel"};
  data_source_def source;
  open_data_source held;
  data_source_context context{session, source, held};
};

}  // namespace ostrel::kestrel

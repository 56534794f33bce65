// What the coordinate-list tests share: a settings store of their own, a recording prompt
// and the services built on them, and the path of a fixture file.
#pragma once

#include <string>
#include <string_view>

#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "kestrel/coords/coordinate_services.h"
#include "support/test_support.h"

namespace ostrel::kestrel::test_coords {

struct coords_world {
  ostrel::test::ScratchFolder folder;
  SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  RecordingPrompt prompt;
  coordinate_system_server server;
  coordinate_services services{store, prompt, server, {}};
};

// Returns the path of a fixture of tests/data/kestrel/coords.
inline std::string fixture(std::string_view name) {
  return ostrel::test::data_path("kestrel/coords").append(name).string();
}

}  // namespace ostrel::kestrel::test_coords

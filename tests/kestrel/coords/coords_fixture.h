// What the coordinate-list tests share: a settings store of their own, a recording prompt
// and the services built on them.
#pragma once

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

}  // namespace ostrel::kestrel::test_coords

// What the loading of the projection and datum-transform lists works with: the settings
// store, the prompt for its messages, the coordinate-system server that keeps the records
// and the numeric library's datum-block routine.
#pragma once

#include "common/prompt.h"
#include "common/settings_store.h"
#include "kestrel/coords/coordinate_system_server.h"
#include "kestrel/coords/datum_transform.h"

namespace ostrel::kestrel {

struct coordinate_services {
  const SettingsStore& store;
  Prompt& prompt;
  const coordinate_system_server& server;
  define_datum_function define_datum;  // may be empty: blocks are then left as they are
};

}  // namespace ostrel::kestrel

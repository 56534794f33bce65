// The "Create Inversion" road without Kestrel's window, shared by the kestrel_create tool
// and the tests: read a definition file, load it as the window would, check it and write
// the inversion folder FOLDER/NAME with FOLDER as the current folder (where
// "inversion.inp" is saved). Questions get their defaults and file dialogs are cancelled.
#pragma once

#include <string>

#include "common/progress.h"
#include "common/prompt.h"

namespace ostrel::kestrel {

struct create_road_request {
  std::string definition;  // the definition file
  std::string folder;      // the chosen folder, created when missing
  std::string name;        // the inversion folder's name
  int mode = 0;            // output mode: 0 create, 1 update, 2 variation, 3 with data
};

// Runs the road; returns 0 when the folder was written, -1 otherwise. The current folder
// is the same afterwards.
int run_create_road(const create_road_request& request, Prompt& prompt, Progress& progress);

}  // namespace ostrel::kestrel

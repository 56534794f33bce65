// The road from a definition file to an inversion folder, as the window's "Create
// Inversion" takes it after "Open": read the definition file, load it as the window does,
// check it and write the inversion folder FOLDER/NAME. The kestrel_create tool is a thin
// main over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/data_file_search.h"
#include "common/file_dialogs.h"
#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

struct create_road_request {
  std::filesystem::path definition;  // the definition file
  std::filesystem::path folder;      // the chosen folder, created when missing
  std::string name;                  // the inversion folder's name
  kestrel::output_mode mode = kestrel::output_mode::create;
  // The existing inversion of refinement mode: its mesh file (which turns refinement mode
  // on) and its model file, read before the definition as the File menu reads them.
  std::filesystem::path existing_mesh = {}, existing_model = {};
  // The tiles to skip, as the tiling layout sets them: 1 skips tile (ix, jy) at
  // [(jy - 1) * nxt + ix - 1].
  std::vector<int32_t> skip_flags = {};
};

// What the road asks of its caller beside the prompt: the dialogs that locate a data file
// the definition names when it is not where the file says (a cancel gives the file up),
// the memory of earlier relocations, and the Geosoft session through which databases of
// data and topography are read (none: this system's backend, where no database opens).
struct create_road_services {
  FileDialogs& dialogs;
  RelocationMemory& memory;
  GeosoftSession* session = nullptr;
};

// Returns true when the file holds a grid whose header can be read, or is a GeoTIFF of float
// samples, which is read as a grid (the checks' test of a grid or georeferenced image).
bool is_readable_grid(const std::string& path);

// Runs the road. Relative paths of the request are taken from working_folder. The chosen
// folder is the current folder while the command runs (relative names of the definition
// are found there and "inversion.inp" is saved there); the current folder is the same
// afterwards. Returns 0 when the folder was written, -1 otherwise (after the messages).
int create_inversion_from_definition(const std::filesystem::path& working_folder,
                                     const create_road_request& request, Prompt& prompt,
                                     Progress& progress, const create_road_services& services);

}  // namespace ostrel::kestrel

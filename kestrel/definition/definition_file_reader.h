// Reads an inversion definition file into the loaded copy of the definition: the keyed
// "Version 3.0" form and the older positional "Version 1.0" form. Only the settings above
// the "[Comments]" line are read as settings; what follows it is the description. A read
// either succeeds whole or leaves the definition exactly as it was.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel {
class Prompt;
}

namespace ostrel::kestrel {

// The groups of settings a read command can take from a file.
enum definition_group : int {
  all_definitions = 0,
  inversion_parameters = 1,
  observed_data = 2,
  topography_data = 3,
  mesh_definitions = 4,
};

// What the "Version 1.0" reader takes from the existing mesh of refinement mode.
struct existing_mesh_limits {
  std::optional<double> top;                    // the first z node
  std::optional<std::array<double, 2>> x_core;  // x from the node after the west padding to
                                                // the node before the east padding
  std::optional<std::array<double, 2>> y_core;  // the same along y
};

// What the readers need of the rest of Kestrel. Every member may be left empty: no
// transform component, no image files (no name is a grid), no relocation (a missing data
// file is given up), no existing mesh.
struct definition_file_services {
  point_transformer* transformer = nullptr;
  // Returns 0 when the file is a grid or georeferenced image (testing it through the
  // window's first image definition), else -1; reports a missing file itself.
  std::function<int(const std::string& name)> check_image_file;
  // Finds a data file named in a definition file that is not where the file says, asking
  // the user when all else fails (common's find_definition_data_file, bound to the
  // window's relocation memory, dialogs and prompt). Returns 0 with the path set (empty
  // when the user chose to go on without it), or -1 when the user gives up reading the file.
  std::function<int(std::string_view description, std::string& path,
                    const std::string& definition_file)>
      locate_data_file;
  existing_mesh_limits mesh;
};

// Reads the definition file into the loaded copy: the settings of every group (the point
// transform only for groups 0 and 1; a "Version 1.0" file stores each line's values only
// for the groups that take them) and the description. A data or model file named relative
// to the definition and not found from the current folder takes its path beside the
// definition.
// Returns 0 when the file was read.
// Returns -1, leaving the definition untouched, for an empty file ("The specified file was
// empty"), a rejected "Version 1.0" file ("Vizor cannot handle this file format"), a read
// failure ("An error occured while reading the parameters: " and the reason) or a data file
// that the user gave up locating.
int read_inversion_parameter_file(const std::filesystem::path& fname, int group,
                                  inversion_definition& loaded, Prompt& messages,
                                  const definition_file_services& services = {});

}  // namespace ostrel::kestrel

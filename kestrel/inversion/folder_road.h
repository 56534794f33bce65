// The road of a create command once its folder is prepared: every step that writes the
// inversion folder, in the order it runs, with progress texts. The window's commands and
// the run from a definition file both take it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kestrel/inversion/create_command.h"

namespace ostrel::kestrel {

// The message that ends a run which wrote its folder: "Output complete: " and the folder,
// so that the user sees where the files went.
std::string output_complete_message(const std::filesystem::path& folder);

// Refinement mode: how the meshes of the folder differ from the command's new mesh and
// tiles (refinement_steps.h, tile_layout_differences); empty when they are the same.
std::vector<std::string> folder_tile_differences(create_command& command,
                                                 const std::filesystem::path& folder);

// How the mesh file at `path` differs from the command's new mesh, named "this definition"
// (refinement/mesh_file_difference.h); empty when it holds the same cells.
std::string folder_mesh_difference(create_command& command, const std::filesystem::path& path);

// Writes the inversion folder in the output mode from the command's checked definition and
// new mesh: the input files of the method, its batch files and "w.dat" (or the tile
// folders, in an update with the tiles' "w.dat"), then unless only the parameters are
// written the topography gridded onto the mesh, the mesh, the model, the observed data read,
// placed, lifted and written, the tiles' data and the topography file. Calls `written` once
// every file is written, then shows the output_complete_message and returns 0. A step that
// fails throws, and the failure ends the run here: its message is shown once (the writer's
// own message as it is, any other cause after "An error occurred while generating the
// inversion files: ") and -1 is returned. The new mesh is released at the end of a run that
// completes.
int write_inversion_folder(create_command& command, const std::filesystem::path& folder,
                           output_mode mode, const std::function<void()>& written = {});

}  // namespace ostrel::kestrel

// Reading the mesh of an existing inversion: a UBC mesh file (with runs and the extension
// lines Kestrel writes), a node-list mesh, a segment mesh, or the mesh of a RES3DINV
// inversion file. GOCAD voxet and VTK files are recognised and left unread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompt.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

// One on/off option of the options dialog.
struct mesh_read_option {
  std::string caption;
  std::string help;
  bool on = false;
};

// Shows on/off options in a dialog with the given caption and lets the user set them;
// returns false when the dialog is cancelled.
using mesh_options_dialog =
    std::function<bool(std::string_view caption, std::vector<mesh_read_option>& options)>;

// Reads the file at mesh.mesh_path into the mesh, after resetting the mesh and model
// state. Returns 0 with mesh_loaded set; otherwise -1 with the mesh not loaded, after a
// message for every failure except a GOCAD voxet or VTK file. The coordinate options of
// a RES3DINV grid file are asked through the dialog (left as they are without one).
int read_mesh_file(inversion_mesh& mesh, inversion_model& model, Prompt& prompter,
                   const mesh_options_dialog& ask_options = {});

}  // namespace ostrel::kestrel

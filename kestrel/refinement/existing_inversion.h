// The existing inversion that refinement mode starts from: reading its mesh (which turns
// refinement mode on) and its model, from a file name or through the File menu's dialogs.
#pragma once

#include <functional>
#include <string>

#include "common/file_dialogs.h"
#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/files/existing_mesh_reader.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

// Reads the mesh file `path` as the existing mesh (the mesh state cleared, the path kept).
// Returns 0 when the mesh was loaded; -1 otherwise (the reader shows its own message).
int read_existing_mesh(const std::string& path, inversion_mesh& mesh, inversion_model& model,
                       Prompt& prompt, const mesh_options_dialog& ask_options = {});

// Reads the model file `path` onto the existing mesh. Refuses with "No mesh file has been
// specified" when no mesh path is kept or no mesh is loaded, and with "The specified mesh
// file does not exist" when the mesh file is gone. Returns 0 when the model was loaded;
// -1 otherwise (after a message).
int read_existing_model(const std::string& path, inversion_mesh& mesh, inversion_model& model,
                        Progress& progress, Prompt& prompt);

// What the two menu commands work on. enter_refinement_mode is the window's part after a
// mesh is read: Refinement Mode 1 and the form initialised for it.
struct existing_inversion_menus {
  inversion_mesh& mesh;
  inversion_model& model;
  FileDialogs& dialogs;
  Prompt& prompt;
  Progress& progress;
  std::function<void()> enter_refinement_mode;
  mesh_options_dialog ask_options;
  bool read_model_enabled = false;  // "Read Existing Inversion Model"
};

// "Read Existing Inversion Mesh": asks for the mesh file and reads it; on success enters
// refinement mode, enables the model command and shows "The mesh file has been loaded and
// refinement mode is enabled". Returns 0 then, -1 on a cancel or a failed read.
int menu_read_inversion_mesh_Click(existing_inversion_menus& menus);

// "Read Existing Inversion Model": refuses without a mesh, asks for the model file and
// reads it. Returns 0 when a model was read, -1 otherwise.
int menu_read_inversion_model_Click(existing_inversion_menus& menus);

}  // namespace ostrel::kestrel

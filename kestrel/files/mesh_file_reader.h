// Reading the mesh of an existing inversion: a UBC mesh file (with runs and the extension
// lines Kestrel writes), a node-list mesh, a segment mesh, or the mesh of a RES3DINV
// inversion file. GOCAD voxet and VTK files are recognised and left unread.
#pragma once

#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

// Reads the file at mesh.mesh_path into the mesh, after resetting the mesh and model
// state. Returns 0 with mesh_loaded set; otherwise -1 with the mesh not loaded, after a
// message for every failure except a GOCAD voxet or VTK file.
int read_mesh_file(inversion_mesh& mesh, inversion_model& model, prompt& prompter);

}  // namespace ostrel::kestrel

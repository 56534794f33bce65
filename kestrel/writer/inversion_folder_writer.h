// The files of an inversion folder that belong to no other part of Kestrel: the input files
// of the method, its batch files and "w.dat", the mesh file and the model file of the new
// mesh, each written with its progress texts. The road of a run (kestrel/inversion/
// folder_road.h) calls them in their place among the data, topography and tile steps.
#pragma once

#include <filesystem>
#include <string>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/mesh/mesh_design.h"
#include "kestrel/topography/mesh_topography.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// What one run reads and writes.
struct inversion_writer {
  const inversion_definition& current;
  const checked_values& checked;
  mesh_design_state& design;  // the new mesh and the tiling
  const inversion_mesh& existing_mesh;
  const inversion_model& existing_model;
  Prompt& prompt;
  Progress& progress;
  mesh_topography topography;  // the topography gridded onto the new mesh
};

// Writes the input files of the method: the weighting and sensitivity inputs of a run that
// computes sensitivities (the weighting input gives the run's batch lines their thread
// count), and the inversion input with, in refinement mode, its ".restart" twin. A file
// that cannot be written throws FileError.
//
// The other steps here throw as well: the OwnMessage of the writer that failed, or the
// FileError of a batch file.
void write_input_files(const inversion_writer& w, const std::filesystem::path& folder,
                       inversion_run& run);

// Writes the batch files of the method and, with smoothness weights, "w.dat".
void write_run_files(const inversion_writer& w, const std::filesystem::path& folder,
                     const inversion_run& run);

// Writes "mesh", the new mesh; for the Corvex method with its topography gridded, with the
// drape and the topography block.
void write_new_mesh(const inversion_writer& w, const std::filesystem::path& folder);

// The model file of the new mesh: "model.sus" or "model.den", in refinement mode
// "refined.sus" or "refined.den".
std::string new_model_name(const inversion_definition& d);

// Writes the new mesh's model (air cells and, in refinement mode, the existing model
// interpolated onto it as they stand) under new_model_name.
void write_new_model(const inversion_writer& w, const std::filesystem::path& folder);

}  // namespace ostrel::kestrel

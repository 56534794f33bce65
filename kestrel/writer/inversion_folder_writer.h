// Writing an inversion folder from the checked definition and the new mesh, in a fixed
// order with progress texts: the input files of the method, the batch files and "w.dat",
// then (unless only the parameters are updated) the topography, mesh, model and
// observation files. A failure ends the run with one message; what was written is undone by
// the caller's record of the run (fileio/run_files.h).
//
// The steps that read and place observed data and topography, interpolate an existing
// model and write the tiles of refinement mode are handed in as create_inversion_steps;
// a step left empty is passed over.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/mesh/mesh_design.h"
#include "kestrel/topography/mesh_topography.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// The steps of a run that belong to the data, topography and tile parts of Kestrel. Each
// returns 0, or -1 after its own message, which ends the run.
struct create_inversion_steps {
  // Grids the topography data onto the new mesh.
  std::function<int(mesh_topography&)> grid_topography;
  // Refinement mode: interpolates the existing model onto the new mesh's model.
  std::function<int(model_values& model)> interpolate_model;
  // Reads and selects the observed data; sets the count reported in the progress box.
  std::function<int(long long& count)> process_data;
  // Adds to the progress box what became of the data read (after the count of process_data).
  std::function<void()> report_data;
  // Makes the readings' elevations consistent with the topography.
  std::function<int()> process_topography;
  // Writes the observation files into the folder.
  std::function<int(const std::filesystem::path& folder)> write_observations;
  // Writes "topo.dat" into the folder.
  std::function<int(const std::filesystem::path& folder)> write_topography;
  // Refinement mode: the tile folders with their batch files and inputs; the tile meshes
  // and weighting files; the tile models and model copies; "insert_all.bat", "iter_all.bat"
  // and the tile observation files; the tile topography files.
  std::function<int(const std::filesystem::path&folder)> tile_folders, tile_meshes, tile_models,
      tile_data, tile_topography;
};

// What one run reads and writes.
struct inversion_writer {
  const inversion_definition& current;
  const checked_values& checked;
  mesh_design_state& design;  // the new mesh and the tiling
  const inversion_mesh& existing_mesh;
  const inversion_model& existing_model;
  Prompt& prompt;
  Progress& progress;
  create_inversion_steps steps;
  mesh_topography topography;
};

// The message that ends a run which wrote its folder: "Output complete: " and the folder,
// so that the user sees where the files went.
std::string output_complete_message(const std::filesystem::path& folder);

// Writes the inversion folder fpath in the output mode (inversion_run.h). Calls `written`
// once every file is written, then shows the output_complete_message and returns 0; on a
// failure shows "An error occurred while generating the inversion files: " and the reason,
// and returns -1. The new mesh is released at the end of a run that completes; it must be
// built again for the next.
int create_inversion(inversion_writer& writer, const std::filesystem::path& fpath,
                     output_mode outputMode, const std::function<void()>& written = {});

}  // namespace ostrel::kestrel

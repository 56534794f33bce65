// The steps of an inversion run that belong to refinement mode: the existing model
// interpolated onto the new mesh, and the tiles: their folders with batch files and
// inputs, meshes and weighting files, models, observation files with "iter_all.bat" and
// "insert_all.bat", and topography files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/file_dialogs.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/observations/observed_data.h"
#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {

struct refinement_services {
  // The existing model; the interpolation fills its air for a while and puts it back.
  inversion_model* model = nullptr;
  // The dialog that locates the coarse model's sensitivity file; none answers as a cancel.
  FileDialogs* dialogs = nullptr;
  // The placed observed data of the run, cut into the tiles' observation files.
  const placed_observations* data = nullptr;
  // What the run writes: a create run writes the tiles' meshes, models and data anew.
  output_mode mode = output_mode::create;
};

// The steps of a run in refinement mode, each on the writer's new mesh and tiling. A step
// that fails throws: the OwnMessage of the writer that failed, or the Failure of a file
// call.

// Fills the new mesh's model with the existing model interpolated onto it (zeros when no
// model was read).
void interpolate_existing_model(inversion_writer& w, const refinement_services& s);
// The tile folders, with their batch files and inputs. What an earlier run left in a tile
// folder that its batch file would take for this run's is deleted first (put back should
// the run fail): the inversion's restart file; the sensitivity matrices when the run writes
// the tile's mesh and data anew or changes its sensitivity inputs; and then also the tile's
// data and the observation file its forward-model step makes. Tiles of an earlier layout
// that the run does not write are named in the progress box and left as they are.
void write_tile_folders(inversion_writer& w, const refinement_services& s,
                        const std::filesystem::path& folder);
// Returns how the meshes of the folder differ from those of this run: the new mesh
// ("mesh") and the mesh of each tile of the layout ("tile0101/mesh"), each difference
// naming its file (mesh_file_difference.h). An update, which writes the tiles' inputs and
// batch files but keeps the meshes, models, data and topography of the run that wrote the
// folder, needs them to be the same. Empty when they are.
std::vector<std::string> tile_layout_differences(inversion_writer& w,
                                                 const std::filesystem::path& folder);
// The tile meshes and their weighting files.
void write_tile_meshes(inversion_writer& w, const refinement_services& s,
                       const std::filesystem::path& folder);
// The tiles' weighting files alone, with the smoothness weights: an update writes them, as it
// writes the weighting file of an inversion without tiles.
void write_tile_weights(inversion_writer& w, const std::filesystem::path& folder);
// The tile models, and the copy of the refined model that the tiles insert into (the models
// the tile batch files start from are copied into the folder at the start of the run).
void write_tile_models(inversion_writer& w, const refinement_services& s,
                       const std::filesystem::path& folder);
// "insert_all.bat", "iter_all.bat" and the tile observation files; the tiles marked in the
// tiling's skip flags have their lines remarked. "iter_all.bat" calls every tile, names the
// tiles that failed and ends with status 1 when any did.
void write_tile_data(inversion_writer& w, const refinement_services& s,
                     const std::filesystem::path& folder);
// The tile topography files.
void write_tile_topography(inversion_writer& w, const refinement_services& s,
                           const std::filesystem::path& folder);

}  // namespace ostrel::kestrel

// The steps of an inversion run that belong to refinement mode: the existing model
// interpolated onto the new mesh, and the tiles: their folders with batch files and
// inputs, meshes and weighting files, models, observation files with "iter_all.bat" and
// "insert_all.bat", and topography files.
#pragma once

#include <cstdint>
#include <memory>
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
  std::shared_ptr<const placed_observations> data;
};

// Installs the interpolation and the tile steps into the writer's steps. The tiles
// marked in the tiling's skip flags have their lines in "iter_all.bat" and
// "insert_all.bat" remarked.
void add_refinement_steps(inversion_writer& writer, const refinement_services& services);

}  // namespace ostrel::kestrel

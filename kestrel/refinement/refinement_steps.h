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
#include "kestrel/writer/inversion_folder_writer.h"
#include "kestrel/writer/observed_data.h"

namespace ostrel::kestrel {

struct refinement_services {
  // The existing model; the interpolation fills its air for a while and puts it back.
  inversion_model* model = nullptr;
  // The dialog that locates the coarse model's sensitivity file; none answers as a cancel.
  FileDialogs* dialogs = nullptr;
  // The placed observed data of the run, cut into the tiles' observation files.
  std::shared_ptr<const placed_observations> data;
  // 1 skips tile (ix, jy) at [(jy - 1) * nxt + ix - 1]: its lines in "iter_all.bat" and
  // "insert_all.bat" are remarked. Empty (or not one a tile) skips none.
  std::vector<int32_t> skip_flags;
};

// Installs the interpolation and the tile steps into the writer's steps.
void add_refinement_steps(inversion_writer& writer, const refinement_services& services);

}  // namespace ostrel::kestrel

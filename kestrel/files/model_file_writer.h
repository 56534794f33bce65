// Writing a UBC model file: one value a line, y outer, x middle, z inner (top down).
#pragma once

#include <filesystem>
#include <span>

#include "common/progress.h"
#include "kestrel/files/inversion_mesh.h"

namespace ostrel::kestrel {

// Writes the cells of the node window of an nx x ny x nz model (values laid out as by
// model_cell_index) as a text model: a blank and value / scale in the form "0.00000E+00",
// or a blank and the null value for an inactive cell (at or below -1.0E32). A scale of 0
// or less is taken as 1. A failure throws the OwnMessage "An error occured while writing the
// model file: " and the reason; no partial file is left.
void write_model_file(const std::filesystem::path& path, const node_window& window, int nx, int ny,
                      int nz, std::span<const float> values, float null_value, float scale,
                      Progress& progress);

}  // namespace ostrel::kestrel

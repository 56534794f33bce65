// The existing inversion model that Kestrel holds: one value a cell of the existing mesh,
// held as file value times the model's scale, with inactive (air) cells at -1.0E32.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kestrel/files/model_cell_order.h"

namespace ostrel::kestrel {

struct inversion_model {
  std::string model_path;
  bool model_loaded = false;
  // nx * ny * nz values, z fastest (top down), then y (south to north), then x (west to
  // east); see model_cell_index.
  std::vector<float> model_values;
  int model_type_code = 1;  // 1: susceptibility in 10^-6 SI
  std::string model_unit = "SIx10^-6";
  float model_scale = 1.0E6f;  // file value to held value
  float model_null =
      -1.0f;  // written for an inactive cell; read values at or below it are inactive
  float model_min = 1.0E32f;  // range of the values read
  float model_max = -1.0E32f;
  // The grid of the mesh topography derived from the model, shown as its topography image.
  std::string topography_image_path;
};

// Clears the loaded flag and resets the value range so that any value read replaces it.
void reset_model_state(inversion_model& model);

}  // namespace ostrel::kestrel

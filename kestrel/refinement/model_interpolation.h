// Sampling the model of an existing inversion onto a new mesh: the value at the centre of
// every new cell, interpolated between the centres of the existing cells around it.
//
// Heights: a new mesh with topography (the Corvex method) holds heights above or below its
// ground, which are turned into elevations first; an existing mesh that is draped measures
// elevations from its own ground again. In the draped frame (format 5) heights below the
// ground are stretched between the ground and the drape base.
#pragma once

#include <array>
#include <span>

#include "common/progress.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/files/mesh_grid.h"
#include "kestrel/mesh/new_mesh.h"

namespace ostrel::kestrel {

// Where a point lies in a mesh: 1-based cell indices (-1 on an axis where it lies outside),
// inside -1 when it lies inside on every axis tried, else 0; the point in the mesh's own
// frame; the ground under it when the mesh measures from one.
struct mesh_location {
  int ix = -1, iy = -1, iz = -1;
  int inside = -1;
  double x = 0, y = 0, z = 0;
  double ground = 0;
};

// The heights of a mesh with topography: its frame code (the existing mesh format), the
// first drape value, the drape depth and the drape base, and whether the mesh's heights
// are measured from the ground (the existing mesh's draped flag).
struct height_frame {
  int frame_code = -1;
  std::array<double, 3> drape{0, 0, 0};
  bool draped = false;
};

// Locates (x, y, z) in the grid. Bound mode: odd treats a point above the top node as
// outside, above 1 a point below the bottom node. With a topography grid ((ny + 1) rows of
// (nx + 1) nodes, or empty for none) the height z is turned into an elevation in the frame.
mesh_location find_mesh_cell(double x, double y, double z, int bound_mode, const mesh_grid& grid,
                             std::span<const float> node_topography, const height_frame& frame);

// What the inversion writer asks of an interpolation.
struct interpolation_request {
  int order = 1;      // 0 the existing cell's value, 1 interpolated between centres
  bool fill = true;   // the air of the existing model takes its column's top value meanwhile
  bool mask = false;  // new cells above the new mesh's ground are made inactive
  // The new mesh's topography: the node grid by which heights become elevations (when
  // use_topography is set) and the cell grid of the mask.
  bool use_topography = false;
  std::span<const float> node_topography;
  std::span<const float> cell_topography;
  height_frame frame;
};

// Fills `values` (laid out as by model_cell_index on the new mesh) from the existing model.
// Cells outside the existing mesh stay -1.0E32. The existing model is the same afterwards
// on every path. A failure throws the OwnMessage "An error occurred while interpolating the
// model: " and the reason.
void interpolate_model_to_mesh(const interpolation_request& request, const mesh_grid& grid,
                               model_values& values, const inversion_mesh& existing,
                               inversion_model& model, Progress& progress);

// The interpolation the inversion writer runs: for the Corvex method, no mask, the existing
// mesh's format as the frame and the new mesh's topography node grid for heights; for the
// other methods the mask when a topography cell grid is given.
interpolation_request writer_interpolation(bool corvex, const inversion_mesh& existing,
                                           std::span<const float> node_topography,
                                           std::span<const float> cell_topography);

}  // namespace ostrel::kestrel

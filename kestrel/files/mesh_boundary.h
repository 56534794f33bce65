// The ring of points one edge cell outside a mesh's node grid, which keeps a triangulated
// surface defined over the whole mesh.
#pragma once

#include <vector>

#include "kestrel/files/mesh_grid.h"

namespace ostrel::kestrel {

// Appends the ring of 2nx + 2ny + 7 points, all at `value`, to x, y and z: the south-west
// outer corner, the x nodes along the south, the south-east corner, the y nodes along the
// east, the north-east corner, the x nodes along the north from east to west and the y
// nodes along the west from north to south.
void mesh_boundary_points(const mesh_grid& mesh, double value, std::vector<double>& x,
                          std::vector<double>& y, std::vector<double>& z);

}  // namespace ostrel::kestrel

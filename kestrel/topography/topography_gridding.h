// Laying the topography onto the new mesh, from points or from a grid file: the points
// are triangulated with a ring of boundary points round the mesh, the surface is taken at
// every cell centre (and, for the Corvex method, at every node) and the air cells of every
// column are counted. The triangulation is kept in the result for the observed data.
#pragma once

#include <string>
#include <vector>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/mesh_boundary.h"
#include "kestrel/files/mesh_grid.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// Grids the points (x, y, elevation triples in mesh coordinates, in file order) onto the
// mesh. Returns 0, or -1 after its message.
int interpolate_topo_points(const std::vector<double>& xyz, const mesh_grid& mesh,
                            inversion_method method, mesh_topography& topography,
                            Progress& progress, Prompt& prompt);

// Grids the grid file (its elevations raised by `offset`) onto the mesh; `transform`, when
// defined, carries mesh coordinates to the grid's. Returns 0, or -1 after its message.
int interpolate_topo_file(const std::string& grid, float offset, const mesh_grid& mesh,
                          inversion_method method, const point_transform_definition& transform,
                          mesh_topography& topography, Progress& progress, Prompt& prompt);

}  // namespace ostrel::kestrel

// Laying the topography onto the new mesh, from points or from a grid file: the points
// are triangulated with a ring of boundary points round the mesh, the surface is taken at
// every cell centre (and, for the Corvex method, at every node) and the air cells of every
// column are counted. The triangulation is kept in the result for the observed data.
#pragma once

#include <string>
#include <vector>

#include "common/progress.h"
#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/mesh_boundary.h"
#include "kestrel/files/mesh_grid.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// Grids the points (x, y, elevation triples in mesh coordinates, in file order) onto the
// mesh. A failure throws its OwnMessage (too few points, points on one line, any other
// error as "The following error occurred while processing the topo data file : " and the
// reason), or, for points the triangulation takes but gives no triangles, the Failure
// "gridding the topography failed".
void interpolate_topo_points(const std::vector<double>& xyz, const mesh_grid& mesh,
                             inversion_method method, mesh_topography& topography,
                             Progress& progress);

// Grids the grid file (its elevations raised by `offset`) onto the mesh; `transform`, when
// defined, carries mesh coordinates to the grid's. A failure throws as for points, the
// grid's own refusals (no grid, an invalid grid, a grid beside the mesh or without values
// over it) among the OwnMessages.
void interpolate_topo_file(const std::string& grid, float offset, const mesh_grid& mesh,
                           inversion_method method, const point_transform_definition& transform,
                           mesh_topography& topography, Progress& progress);

}  // namespace ostrel::kestrel

/*
 * Looks up the surface elevation at a point by passing the surface's point arrays and triangle
 * tables to numlib::TRIVAL.
 */
#include "kestrel/topography/mesh_topography.h"
#include "numlib/triangulation.h"

namespace ostrel::kestrel {

double topography_surface::elevation_at(double px, double py, std::int32_t& hint) const {
  if (empty()) return no_topography;
  const auto n = static_cast<std::int32_t>(x.size());
  double value = no_topography;
  std::int32_t status = 0;
  numlib::TRIVAL(px, py, n, n, x.data(), y.data(), z.data(), triangle_count, triangles.data(),
                 neighbours.data(), hint, value, status);
  // A nonzero status from the lookup gives no_topography.
  return status == 0 ? value : no_topography;
}

}  // namespace ostrel::kestrel

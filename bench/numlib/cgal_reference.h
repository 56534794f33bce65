// The triangulation benchmark's reference: CGAL's Delaunay triangulation of the same
// points, when CGAL was found at configuration.
#pragma once

#include <cstddef>
#include <vector>

namespace ostrel::bench {

// True when the reference was built in.
bool have_cgal_reference();

// Triangulates the points with CGAL (all at once, in its own spatial order); returns the
// seconds taken and sets `faces` to the number of finite triangles. Returns a negative
// time when the reference is not built in.
double cgal_triangulation_seconds(const std::vector<double>& x, const std::vector<double>& y,
                                  std::size_t& faces);

}  // namespace ostrel::bench

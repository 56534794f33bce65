/*
 * Builds the CGAL reference only when OSTREL_HAVE_CGAL is defined; otherwise the same two
 * functions report it absent, with no faces and a negative time, so callers can skip the
 * comparison.
 */
#include "cgal_reference.h"

#include <chrono>

#ifdef OSTREL_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace ostrel::bench {

#ifdef OSTREL_HAVE_CGAL

bool have_cgal_reference() { return true; }

double cgal_triangulation_seconds(const std::vector<double>& x, const std::vector<double>& y,
                                  std::size_t& faces) {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;
  std::vector<Kernel::Point_2> points;
  points.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) points.emplace_back(x[i], y[i]);
  // The clock starts after the points are built, so only the insertion and triangulation are
  // timed.
  const auto start = std::chrono::steady_clock::now();
  Triangulation triangulation;
  triangulation.insert(points.begin(), points.end());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Counted after the clock has stopped, so reading the count adds nothing to the time.
  faces = triangulation.number_of_faces();
  return seconds;
}

#else

bool have_cgal_reference() { return false; }

double cgal_triangulation_seconds(const std::vector<double>&, const std::vector<double>&,
                                  std::size_t& faces) {
  faces = 0;
  return -1.0;
}

#endif

}  // namespace ostrel::bench

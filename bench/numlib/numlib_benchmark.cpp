// Times the heavy routines of the numeric library against their targets:
//   1,000,000 random points triangulated plus 1,000,000 TRIVAL queries in row order
//     (target 3 s together);
//   a 1001 x 1001 lattice triangulated (all points cocircular; must succeed), beside CGAL's
//     Delaunay triangulation of the same points in the same run (target: at most 1.0 times
//     CGAL), and the 1,000,000 random points beside CGAL too (for the record);
//   2,000 rows of 2,000 GEO_CELL_INTERPOLATION points on a 5000 x 5000 grid (target 3 s,
//     the first call's reading of the grid included).
//
//   numlib_benchmark [folder]   (default: a fresh folder under the temporary folder)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cgal_reference.h"
#include "numlib/cell_interpolation.h"
#include "numlib/gridding_adapters.h"
#include "numlib/triangulation.h"

namespace {

using namespace ostrel::numlib;
using ostrel::bench::cgal_triangulation_seconds;
using ostrel::bench::have_cgal_reference;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process: on a shared, busy machine it stays near what the work
// costs, while the wall-clock time grows with the load.
double processor_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

void report(const char* what, double seconds, double processor, double target) {
  std::printf("%-58s %8.3f s (processor %7.3f s)   target %5.1f s   ratio %5.2f  %s\n", what,
              seconds, processor, target, seconds / target, seconds <= target ? "ok" : "SLOW");
}

struct Tables {
  std::vector<std::int32_t> index, triangles, neighbours;
  std::int32_t count = 0, status = -1;
};

Tables triangulate(const std::vector<double>& x, const std::vector<double>& y) {
  const std::int32_t n = static_cast<std::int32_t>(x.size());
  Tables t;
  t.index.resize(n);
  for (std::int32_t i = 0; i < n; ++i) t.index[i] = i + 1;
  t.triangles.resize(3 * (2 * std::size_t(n) + 1));
  t.neighbours.resize(t.triangles.size());
  DELTRI(n, n, x.data(), y.data(), t.index.data(), nullptr, t.count, t.triangles.data(),
         t.neighbours.data(), t.status);
  return t;
}

// Seconds of DELTRI alone, its tables allocated beforehand but never written (as a caller
// that sizes them with new[] has them); sets the triangle count.
double deltri_seconds(const std::vector<double>& x, const std::vector<double>& y,
                      std::int32_t& count) {
  const std::int32_t n = static_cast<std::int32_t>(x.size());
  std::vector<std::int32_t> index(n);
  for (std::int32_t i = 0; i < n; ++i) index[i] = i + 1;
  const std::size_t room = 3 * (2 * std::size_t(n) + 1);
  const std::unique_ptr<std::int32_t[]> triangles(new std::int32_t[room]);
  const std::unique_ptr<std::int32_t[]> neighbours(new std::int32_t[room]);
  std::int32_t status = -1;
  const auto start = Clock::now();
  DELTRI(n, n, x.data(), y.data(), index.data(), nullptr, count, triangles.get(), neighbours.get(),
         status);
  const double seconds = seconds_since(start);
  if (status != 0) count = -1;
  return seconds;
}

// Best of `runs` of DELTRI and of CGAL on the same points, in turn; prints both and the
// ratio. Returns the ratio (0 without CGAL) and false in `ok` when a count is wrong.
double against_cgal(const char* what, const std::vector<double>& x, const std::vector<double>& y,
                    std::int32_t expected, int runs, bool& ok) {
  double ours = 1e300, theirs = 1e300;
  std::int32_t count = 0;
  std::size_t faces = 0;
  for (int run = 0; run < runs; ++run) {
    ours = std::min(ours, deltri_seconds(x, y, count));
    if (have_cgal_reference()) theirs = std::min(theirs, cgal_triangulation_seconds(x, y, faces));
  }
  ok = expected < 0 || count == expected;
  if (!have_cgal_reference()) {
    std::printf("%-32s DELTRI %7.3f s (%d triangles)   CGAL not installed: no reference\n", what,
                ours, count);
    return 0.0;
  }
  std::printf("%-32s DELTRI %7.3f s (%d triangles)   CGAL %7.3f s (%zu)   ratio %.2f\n", what, ours,
              count, theirs, faces, ours / theirs);
  return ours / theirs;
}

bool scattered_points() {
  constexpr int n = 1000000;
  std::mt19937 random(118);
  std::uniform_real_distribution<double> u(0.0, 10000.0);
  std::vector<double> x(n), y(n), z(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 500000.0 + u(random), y[i] = 7000000.0 + u(random);
    z[i] = 100.0 * std::sin(x[i] / 700.0) + 0.01 * y[i];
  }
  const auto start = Clock::now();
  const double processor_start = processor_seconds();
  const Tables t = triangulate(x, y);
  const double triangulated = seconds_since(start);
  // 1000 rows of 1000 queries, west to east, rows south to north.
  std::int32_t hint = 0, status = 0, outside = 0;
  double value = 0.0, sum = 0.0;
  for (int row = 0; row < 1000; ++row)
    for (int column = 0; column < 1000; ++column) {
      TRIVAL(500000.0 + 50.0 + 9.9 * column, 7000000.0 + 50.0 + 9.9 * row, n, n, x.data(), y.data(),
             z.data(), t.count, t.triangles.data(), t.neighbours.data(), hint, value, status);
      if (status != 0)
        ++outside;
      else
        sum += value;
    }
  const double total = seconds_since(start);
  std::printf("1,000,000 random points: status %d, %d triangles (%.3f s), %d queries outside\n",
              t.status, t.count, triangulated, outside);
  report("DELTRI 1,000,000 points + TRIVAL 1,000,000 queries", total,
         processor_seconds() - processor_start, 3.0);
  bool counted = true;
  against_cgal("1,000,000 random points, best of 3", x, y, t.count, 3, counted);
  return t.status == 0 && outside == 0 && std::isfinite(sum) && total <= 3.0 && counted;
}

bool lattice() {
  constexpr int side = 1001;
  std::vector<double> x, y;
  x.reserve(side * side), y.reserve(side * side);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) x.push_back(250.0 + 10.0 * i), y.push_back(6000.0 + 10.0 * j);
  bool counted = true;
  const double ratio =
      against_cgal("1001 x 1001 lattice, best of 3", x, y, 2 * (side - 1) * (side - 1), 3, counted);
  if (ratio > 0.0)
    std::printf("  lattice target: at most 1.00 times CGAL: %s\n", ratio <= 1.0 ? "ok" : "SLOW");
  return counted;
}

bool cell_interpolation(const std::filesystem::path& folder) {
  constexpr int side = 5000;
  std::vector<float> g(std::size_t(side) * side);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) g[std::size_t(j) * side + i] = float(i % 97 + 0.5 * (j % 89));
  const std::string name = (folder / "bench5000.grd").string();
  float low = 0, high = 0;
  std::int32_t status = -1;
  GEOOUT(name.data(), std::int32_t(name.size()), 0, side, side, g.data(), 1, 0.0f, 0.0f, 2.0f, 2.0f,
         -1.0e32f, 1, low, high, status);
  if (status != 0) return false;
  g = {};
  release_cell_interpolation_grid();
  constexpr int rows = 2000, points = 2000;
  std::vector<double> x(points), y(points), v(points);
  double sum = 0.0;
  const auto start = Clock::now();
  const double processor_start = processor_seconds();
  for (int row = 0; row < rows; ++row) {
    for (int p = 0; p < points; ++p) x[p] = 3.0 + 4.99 * p, y[p] = 3.0 + 4.99 * row;
    GEO_CELL_INTERPOLATION(0, name.data(), std::int32_t(name.size()), nullptr, nullptr, 1, points,
                           x.data(), y.data(), v.data(), status);
    if (status != 0) return false;
    sum += v[row % points];
  }
  const double seconds = seconds_since(start);
  const double processor = processor_seconds() - processor_start;
  std::filesystem::remove(name);
  release_cell_interpolation_grid();
  report("GEO_CELL_INTERPOLATION 2,000 rows x 2,000 on 5000 x 5000", seconds, processor, 3.0);
  return std::isfinite(sum) && seconds <= 3.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : "";
  if (folder.empty()) {
    folder =
        std::filesystem::temp_directory_path() / ("numlib_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  bool ok = scattered_points();
  ok = lattice() && ok;
  ok = cell_interpolation(folder) && ok;
  if (argc <= 1) std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}

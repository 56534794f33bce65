// The topography of a 300 x 300 x 150 mesh from 1,000,000 scattered points: gridding
// onto the mesh (triangulation, cell topography, air cells) and writing "topo.dat".
// The whole road with the data has 10 s; the figure shows the topography's share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>

#include "common/progress.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/topography/topography_file_writer.h"
#include "kestrel/topography/topography_gridding.h"
#include "tests/kestrel/topography/topography_fixture.h"

namespace ostrel::kestrel {
namespace {

constexpr double reference_seconds = 10.0;  // the whole create road, data included

// 300 x 300 columns of 25 m from (0, 0), 150 cells of 10 m down from 200.
new_mesh bench_mesh() { return test::uniform_mesh(300, 300, 150, 25, 10, 0, 0, 200); }

std::vector<double> random_points(std::size_t n) {
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> across(-25.0, 7525.0);
  std::vector<double> xyz;
  xyz.reserve(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = across(random), y = across(random);
    xyz.insert(xyz.end(), {x, y, 100 * std::sin(x / 900) * std::cos(y / 700)});
  }
  return xyz;
}

void PointTopographyOntoMesh(benchmark::State& state) {
  const new_mesh mesh = bench_mesh();
  const std::vector<double> xyz = random_points(1000000);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "topo_bench.dat";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    NullProgress progress;
    mesh_topography t;
    interpolate_topo_points(xyz, mesh, inversion_method::ubc_magnetic_v3, t, progress);
    write_topo_file(file, inversion_method::ubc_magnetic_v3, 1, mesh, t, {1, 301, 1, 301},
                    topo_columns_only);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "topography of 1,000,000 points on 300 x 300 x 150: %.2f s (reference %.0f s "
        "for the whole road, ratio %.2f)\n",
        seconds, reference_seconds, seconds / reference_seconds);
  }
  std::filesystem::remove(file);
}

BENCHMARK(PointTopographyOntoMesh)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace ostrel::kestrel

BENCHMARK_MAIN();

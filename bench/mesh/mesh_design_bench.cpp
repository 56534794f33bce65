// Building a 500 x 500 x 200 mesh: in the simple mode with padding, and by refining an
// existing 250 x 250 x 200 mesh to half its cell size, with its tiles and the expanded
// window of every tile.
#include <benchmark/benchmark.h>

#include "kestrel/mesh/mesh_construction.h"
#include "tests/kestrel/mesh/mesh_design_records.h"

namespace ostrel::kestrel {
namespace {

void set_axis(inversion_definition& d, int axis, double minimum, double maximum, double size) {
  d.range_min[axis] = minimum;
  d.range_max[axis] = maximum;
  d.cell_size[axis] = size;
  d.cell_count[axis] = static_cast<int32_t>((maximum - minimum) / size + 0.5);
}

// The mesh tests' records behind a mesh tab.
struct Design : test::MeshDesignRecords {
  Design() {
    init_form_inversion_parameters(current);
    current.inversion_method = inversion_method::ubc_magnetic_v3;
    current.cell_count[3] = 0;
    current.cell_size[3] = 1;
  }
};

void SimpleMesh(benchmark::State& state) {
  Design d;
  set_axis(d.current, 0, 0, 24600, 50);  // 492 + 8 padding cells
  set_axis(d.current, 1, 0, 24600, 50);
  set_axis(d.current, 2, -4875, 0, 25);  // 195 + 5 padding cells
  d.current.range_min[3] = d.current.range_min[2];
  for (auto _ : state) {
    if (determine_inversion_mesh(d.design) != 0) state.SkipWithError("refused");
    benchmark::DoNotOptimize(d.state.mesh.model.data());
  }
  state.counters["cells"] = static_cast<double>(d.state.mesh.model.size());
}

void RefinedMeshWithTiles(benchmark::State& state) {
  Design d;
  auto& e = d.existing;
  e.nx = e.ny = 250;
  e.nz = 200;
  allocate_mesh_arrays(e, e.nx, e.ny, e.nz);
  e.x_widths.assign(250, 100);
  e.y_widths.assign(250, 100);
  e.z_widths.assign(200, 25);
  check_mesh_cells(e, d.prompt);
  d.current.refinement_mode = kestrel::refinement_mode::refined;
  set_axis(d.current, 0, 0, 25000, 50);
  set_axis(d.current, 1, 0, 25000, 50);
  set_axis(d.current, 2, -5000, 0, 25);
  int tiles = 0;
  for (auto _ : state) {
    d.current.range_min = {0, 0, -5000, -5000};
    d.current.range_max = {25000, 25000, 0, 0};
    if (determine_inversion_mesh(d.design) != 0) state.SkipWithError("refused");
    auto& t = d.state.tiling;
    for (int ix = 1; ix <= t.nxt; ++ix)
      for (int jy = 1; jy <= t.nyt; ++jy) set_expanded_mesh_limits(d.state.mesh, t, ix, jy);
    tiles = t.nxt * t.nyt;
    benchmark::DoNotOptimize(d.state.mesh.model.data());
  }
  state.counters["cells"] = static_cast<double>(d.state.mesh.model.size());
  state.counters["tiles"] = tiles;
}

BENCHMARK(SimpleMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(RefinedMeshWithTiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel::kestrel

BENCHMARK_MAIN();

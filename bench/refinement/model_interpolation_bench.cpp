// Times the interpolation of an existing 100 x 100 x 60 model onto a 300 x 300 x 120 mesh
// over the same volume. Target: at most 5 s. Prints the best of a few runs, the target and
// their ratio.
//
//   kestrel_refinement_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/recording_prompt.h"
#include "kestrel/files/model_cell_order.h"
#include "kestrel/refinement/model_interpolation.h"

int main(int argc, char** argv) {
  using namespace ostrel::kestrel;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  inversion_mesh existing;
  existing.nx = existing.ny = 100;
  existing.nz = 60;
  allocate_mesh_arrays(existing, 100, 100, 60);
  existing.x_widths.assign(100, 30);
  existing.y_widths.assign(100, 30);
  existing.z_widths.assign(60, 20);
  ostrel::RecordingPrompt prompt;
  if (check_mesh_cells(existing, prompt) != 0) return 1;
  existing.mesh_loaded = true;
  inversion_model model;
  model.model_loaded = true;
  model.model_values.resize(100 * 100 * 60);
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j)
      for (int k = 0; k < 60; ++k)
        model.model_values[model_cell_index(60, 100, k, j, i)] =
            k < 2 ? unknown_value : static_cast<float>(i + 2 * j + 3 * k);

  new_mesh mesh;
  allocate_new_mesh(mesh, 300, 300, 120);
  mesh.x_widths.assign(300, 10);
  mesh.y_widths.assign(300, 10);
  mesh.z_widths.assign(120, 10);
  derive_nodes(mesh, 0, 0, 0);

  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    ostrel::NullProgress progress;
    const auto start = std::chrono::steady_clock::now();
    interpolate_model_to_mesh({}, mesh, mesh.model, existing, model, progress);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double target = 5.0;
  std::printf("interpolate 100x100x60 onto 300x300x120: %.3f s (target %.1f s, ratio %.3f)\n", best,
              target, best / target);
  return 0;
}

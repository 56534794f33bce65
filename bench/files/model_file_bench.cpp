// Writing and reading a UBC model of 10 million cells (250 x 200 x 200), the size of a
// large refined inversion. Target: each at most 2 s on a 2-core machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "common/progress.h"
#include "common/recording_prompt.h"
#include "kestrel/files/model_file_reader.h"
#include "kestrel/files/model_file_writer.h"

namespace {

using namespace ostrel;
using namespace ostrel::kestrel;

constexpr int nx = 250, ny = 200, nz = 200;

std::filesystem::path model_path() {
  return std::filesystem::temp_directory_path() / "ostrel_bench_model.sus";
}

std::vector<float> held_values() {
  std::vector<float> values(static_cast<std::size_t>(nx) * ny * nz);
  std::mt19937 random(1);
  std::lognormal_distribution<float> susceptibility(6.0f, 2.0f);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = (i % nz) < 10 ? unknown_value : susceptibility(random);  // air on top
  return values;
}

void WriteModel(benchmark::State& state) {
  const auto values = held_values();
  RecordingPrompt prompt;
  NullProgress progress;
  for (auto _ : state) {
    if (write_model_file(model_path(), whole_mesh_window(nx, ny, nz), nx, ny, nz, values, -1,
                         1.0E6f, progress, prompt) != 0)
      state.SkipWithError("the model was not written");
  }
  state.counters["cells"] = static_cast<double>(values.size());
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(model_path())) / 1e6;
}

void ReadModel(benchmark::State& state) {
  inversion_mesh mesh;
  mesh.nx = nx;
  mesh.ny = ny;
  mesh.nz = nz;
  RecordingPrompt prompt;
  NullProgress progress;
  for (auto _ : state) {
    inversion_model model;
    model.model_path = model_path().string();
    if (read_inversion_model(mesh, model, progress, prompt) != 0)
      state.SkipWithError("the model was not read");
  }
}

BENCHMARK(WriteModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove(model_path(), ignored);
  return 0;
}

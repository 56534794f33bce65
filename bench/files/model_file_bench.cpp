// Writing and reading a UBC model of 10 million cells (250 x 200 x 200), the size of a
// large refined inversion, beside the plain to_chars and from_chars loops over the same
// values in the same run. Target: each at most 1.3 times its plain loop. Each figure is
// the best of a few runs, since the machine may be shared.
//
//   kestrel_files_bench [runs]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "common/progress.h"
#include "common/recording_prompt.h"
#include "kestrel/files/existing_model_reader.h"
#include "kestrel/files/model_file_writer.h"
#include "support/plain_loops.h"

namespace {

using namespace ostrel;
using namespace ostrel::kestrel;
using ostrel::bench::best_of;
using ostrel::bench::seconds_of;

constexpr int nx = 250, ny = 200, nz = 200;

std::filesystem::path bench_path(const char* name) {
  return std::filesystem::temp_directory_path() / name;
}

std::vector<float> held_values() {
  std::vector<float> values(static_cast<std::size_t>(nx) * ny * nz);
  std::mt19937 random(1);
  std::lognormal_distribution<float> susceptibility(6.0f, 2.0f);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = (i % nz) < 10 ? unknown_value : susceptibility(random);  // air on top
  return values;
}

void print(const char* what, double seconds, double reference) {
  std::printf("%-12s %7.3f s   plain loop %7.3f s   ratio %.2f (target 1.30)\n", what, seconds,
              reference, seconds / reference);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const auto values = held_values();
  const float scale = 1.0E6f;
  // The plain loop writes the values the writer writes: divided by the scale, the inactive
  // ones as the null value.
  std::vector<float> scaled(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    scaled[i] = values[i] > unknown_value ? values[i] / scale : -1.0f;
  const auto model = bench_path("ostrel_bench_model.sus");
  const auto plain = bench_path("ostrel_bench_plain.sus");
  RecordingPrompt prompt;  // of the reader
  NullProgress progress;
  std::printf("model of %d x %d x %d = %zu cells, best of %d runs, load %s\n", nx, ny, nz,
              values.size(), runs, ostrel::bench::load_text().c_str());

  double write = 1e300, plain_write = 1e300, read = 1e300, plain_read = 1e300;
  double plain_refill = 1e300;
  std::vector<float> plain_values;
  // The runs alternate, so that a change in the machine's load touches both sides alike.
  for (int run = 0; run < runs; ++run) {
    write = std::min(write, seconds_of([&] {
                       write_model_file(model, whole_mesh_window(nx, ny, nz), nx, ny, nz, values,
                                        -1, scale, progress);
                     }));
    plain_write = std::min(plain_write, ostrel::bench::plain_write(plain, scaled, "\r\n"));
    inversion_mesh mesh;
    mesh.nx = nx;
    mesh.ny = ny;
    mesh.nz = nz;
    read = std::min(read, seconds_of([&] {
                      inversion_model held;
                      held.model_path = model.string();
                      held.model_scale = scale;
                      held.model_null = -1.0f;
                      if (read_inversion_model(mesh, held, progress, prompt) != 0)
                        std::puts("the model was not read");
                    }));
    plain_read =
        std::min(plain_read, ostrel::bench::plain_read(model, values.size(), plain_values));
    plain_refill = std::min(plain_refill,
                            ostrel::bench::plain_read(model, values.size(), plain_values, false));
  }
  std::printf("model file %.0f MB\n", static_cast<double>(std::filesystem::file_size(model)) / 1e6);
  print("write model", write, plain_write);
  print("read model", read, plain_read);
  // The reader makes a new model each time, as the plain loop above does; beside it, the
  // plain loop filling a vector that it already holds.
  std::printf("read model against the plain loop into values already held: %.3f s, ratio %.2f\n",
              plain_refill, read / plain_refill);
  std::error_code ignored;
  std::filesystem::remove(model, ignored);
  std::filesystem::remove(plain, ignored);
  (void)best_of;
  return 0;
}

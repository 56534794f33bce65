// Times Sparrow and Linnet, run as processes, on a model of 10 million cells (250 x 200
// x 200) written at run time in a temporary folder the way the setup program writes
// models: one value a line, " 2.50000E-03", CR LF, the air cells above a rough surface
// at the null value. Prints the seconds of each run.
//
//   utilities_bench [cells-in-x cells-in-y cells-in-z]
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fortio/text_files.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;

void write_inversion(const fs::path& folder, int nx, int ny, int nz) {
  ostrel::fortio::OutputFile mesh(folder / "mesh");
  mesh.line(std::to_string(nx) + " " + std::to_string(ny) + " " + std::to_string(nz));
  mesh.line("0.0 0.0 1000.0");
  mesh.line(std::to_string(nx) + "*25.0");
  mesh.line(std::to_string(ny) + "*25.0");
  mesh.line(std::to_string(nz) + "*10.0");
  mesh.close();

  ostrel::fortio::OutputFile model(folder / "model.sus");
  std::mt19937 random(7);
  std::uniform_real_distribution<double> susceptibility(0.0, 0.05);
  std::uniform_int_distribution<int> air(0, nz / 4);
  char text[32];
  for (long column = 0; column < static_cast<long>(nx) * ny; ++column) {
    const int air_cells = air(random);
    for (int k = 0; k < nz; ++k) {
      const double value = k < air_cells ? -1.0 : susceptibility(random);
      const auto end =
          std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 5).ptr;
      std::string& buffer = model.buffer();
      buffer.push_back(' ');
      for (const char* c = text; c < end; ++c) buffer.push_back(*c == 'e' ? 'E' : *c);
      buffer.append("\r\n");
    }
    model.flush_if_full();
  }
  model.close();
}

// Runs the program in the folder with its output thrown away; returns the wall seconds.
double time_run(const fs::path& folder, const std::string& program,
                const std::vector<std::string>& arguments) {
  const auto run =
      ostrel::bench::timed_run(ostrel::bench::built_program(program), arguments, folder);
  if (run.status != 0) std::printf("  %s failed (status %d)\n", program.c_str(), run.status);
  return run.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int nx = argc > 3 ? std::atoi(argv[1]) : 250;
  const int ny = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nz = argc > 3 ? std::atoi(argv[3]) : 200;
  std::string name = (fs::temp_directory_path() / "utilities-bench-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = name;
  const double cells = static_cast<double>(nx) * ny * nz;

  const auto start = std::chrono::steady_clock::now();
  write_inversion(folder, nx, ny, nz);
  const double setup =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("model of %d x %d x %d = %.0f cells, %.0f MB, written in %.2f s\n", nx, ny, nz, cells,
              static_cast<double>(fs::file_size(folder / "model.sus")) / 1e6, setup);

  const std::string x1 = std::to_string(nx / 4), x2 = std::to_string(3 * nx / 4);
  const std::string y1 = std::to_string(ny / 4), y2 = std::to_string(3 * ny / 4);
  const double sparrow =
      time_run(folder, "sparrow",
               {"mesh", "model.sus", "sparrow.sus", x1, x2, y1, y2, "1", std::to_string(nz / 2)});
  std::printf("sparrow: %.2f s (target 5 s)\n", sparrow);
  const double linnet =
      time_run(folder, "linnet",
               {"mesh", "model.sus", "linnet.sus", "1000", "4000", "1000", "4000", "0", "900"});
  std::printf("linnet:  %.2f s (target 5 s)\n", linnet);
  fs::remove_all(folder);
  return 0;
}

// Times Sparrow and Linnet, run as processes, on a model of 10 million cells (250 x 200
// x 200) written at run time in a temporary folder the way the setup program writes
// models: one value a line, " 2.50000E-03", CR LF, the air cells above a rough surface
// at the null value. Prints the seconds of each run (the best of a few) and its peak memory
// beside the plain loop that reads and writes the same values with from_chars and to_chars,
// timed in the same run. Target: at most 1.3 times the plain loop.
//
//   utilities_bench [cells-in-x cells-in-y cells-in-z [runs]]
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fortio/text_files.h"
#include "support/plain_loops.h"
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

// Runs the program in the folder with its output thrown away.
ostrel::bench::TimedRun time_run(const fs::path& folder, const std::string& program,
                                 const std::vector<std::string>& arguments) {
  const auto run =
      ostrel::bench::timed_run(ostrel::bench::built_program(program), arguments, folder);
  if (run.status != 0) std::printf("  %s failed (status %d)\n", program.c_str(), run.status);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int nx = argc > 3 ? std::atoi(argv[1]) : 250;
  const int ny = argc > 3 ? std::atoi(argv[2]) : 200;
  const int nz = argc > 3 ? std::atoi(argv[3]) : 200;
  const fs::path folder = ostrel::bench::scratch_folder("utilities-bench");
  if (folder.empty()) return 1;
  const double cells = static_cast<double>(nx) * ny * nz;

  const auto start = std::chrono::steady_clock::now();
  write_inversion(folder, nx, ny, nz);
  const double setup =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("model of %d x %d x %d = %.0f cells, %.0f MB, written in %.2f s\n", nx, ny, nz, cells,
              static_cast<double>(fs::file_size(folder / "model.sus")) / 1e6, setup);

  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  std::printf("best of %d runs, load %s\n", runs, ostrel::bench::load_text().c_str());
  const std::string x1 = std::to_string(nx / 4), x2 = std::to_string(3 * nx / 4);
  const std::string y1 = std::to_string(ny / 4), y2 = std::to_string(3 * ny / 4);
  ostrel::bench::TimedRun sparrow, linnet;
  sparrow.seconds = linnet.seconds = 1e300;
  double plain = 1e300;
  std::vector<float> values(static_cast<std::size_t>(cells));
  // The runs alternate, so that a change in the machine's load touches all sides alike.
  for (int run = 0; run < runs; ++run) {
    const auto s =
        time_run(folder, "sparrow",
                 {"mesh", "model.sus", "sparrow.sus", x1, x2, y1, y2, "1", std::to_string(nz / 2)});
    if (s.seconds < sparrow.seconds) sparrow = s;
    const auto l =
        time_run(folder, "linnet",
                 {"mesh", "model.sus", "linnet.sus", "1000", "4000", "1000", "4000", "0", "900"});
    if (l.seconds < linnet.seconds) linnet = l;
    const double read = ostrel::bench::plain_read(folder / "model.sus", values.size(), values);
    const double write = ostrel::bench::plain_write(folder / "plain.sus", values, "\n");
    plain = std::min(plain, read + write);
  }
  std::printf("plain read + write loop: %.2f s\n", plain);
  std::printf("sparrow: %.2f s, %.0f MB peak   ratio %.2f (target 1.30)\n", sparrow.seconds,
              sparrow.peak_megabytes, sparrow.seconds / plain);
  std::printf("linnet:  %.2f s, %.0f MB peak   ratio %.2f (target 1.30)\n", linnet.seconds,
              linnet.peak_megabytes, linnet.seconds / plain);
  fs::remove_all(folder);
  return 0;
}

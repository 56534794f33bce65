// Times kestrel_create, run as a process, making an inversion of the magnetic example
// widened to a mesh of 300 x 300 x 150 cells (Create Inversion, mode 0), beside the plain
// to_chars loop writing the same number of zero cells, and beside the raw write of the
// model's own bytes (dd copying the finished file, in the system's cache, in blocks of a
// megabyte), in the same run. Targets: at most 1.5 times the plain loop and at most
// 2.0 times the raw write. Each figure is the best of a few runs; the processor times
// (user and system of the child) are printed too, since the machine may be shared.
//
//   kestrel_create_bench [runs]
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/plain_loops.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;

// The example's definition with its ranges widened: 294 x 294 x 147 core cells of
// 50 m, and the padding of three cells a side.
std::string widened_definition() {
  std::ifstream in(fs::path(OSTREL_EXAMPLES_DIR) / "magnetic" / "ridge_mag.inp", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string definition = text.str();
  const auto replace_line = [&](const std::string& head, const std::string& line) {
    const auto at = definition.find(head);
    const auto end = definition.find('\n', at);
    definition.replace(at, end - at, line);
  };
  replace_line("X Range:", "X Range: 500000.000000 514700.0000000 50.0000000 20.0000000\r");
  replace_line("Y Range:", "Y Range: 7000000.000000 7014700.0000000 50.0000000 20.0000000\r");
  replace_line("Z Range:",
               "Z Range: -7350.000000 0.0000000 50.0000000 10.0000000 1.0000000 0.0000000\r");
  return definition;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string name = (fs::temp_directory_path() / "kestrel-create-bench-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = name;
  for (const char* file : {"ridge_mag.csv", "ridge_topo.csv"})
    fs::copy_file(fs::path(OSTREL_EXAMPLES_DIR) / "magnetic" / file, folder / file);
  std::ofstream(folder / "wide.inp", std::ios::binary) << widened_definition();

  const auto program = ostrel::bench::built_program("kestrel_create");
  double create = 1e300, plain = 1e300, raw = 1e300, start_up = 1e300;
  double create_cpu = 1e300, raw_cpu = 1e300;
  std::size_t cells = 0;
  std::printf("kestrel_create mode 0, best of %d runs, load %s\n", runs,
              ostrel::bench::load_text().c_str());
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(folder / "runs");
    const auto timed = ostrel::bench::timed_run(
        program, {(folder / "wide.inp").string(), "runs", "wide", "0"}, folder);
    if (timed.status != 0) {
      std::printf("kestrel_create failed (status %d)\n", timed.status);
      fs::remove_all(folder);
      return 1;
    }
    create = std::min(create, timed.seconds);
    create_cpu = std::min(create_cpu, timed.cpu_seconds);
    if (cells == 0) {
      std::ifstream mesh(folder / "runs" / "wide" / "mesh");
      std::string counts;
      std::getline(mesh, counts);
      std::size_t nx = 0, ny = 0, nz = 0;
      const char* p = counts.data();
      const char* end = p + counts.size();
      for (std::size_t* n : {&nx, &ny, &nz}) {
        while (p < end && *p == ' ') ++p;
        p = std::from_chars(p, end, *n).ptr;
      }
      cells = nx * ny * nz;
      std::printf("mesh %zu x %zu x %zu = %zu cells, model %.0f MB\n", nx, ny, nz, cells,
                  static_cast<double>(fs::file_size(folder / "runs" / "wide" / "model.sus")) / 1e6);
    }
    // The program's start-up alone (it stops at a definition that does not exist): the
    // loading of its libraries is part of every run.
    start_up = std::min(
        start_up,
        ostrel::bench::timed_run(program, {"no-such.inp", "runs", "none", "0"}, folder).seconds);
    fs::remove(folder / "raw.sus");  // a fresh file, as kestrel_create writes
    const auto copied = ostrel::bench::timed_run(
        "/bin/dd", {"if=runs/wide/model.sus", "of=raw.sus", "bs=1M", "status=none"}, folder);
    if (copied.status != 0) std::puts("dd failed");
    raw = std::min(raw, copied.seconds);
    raw_cpu = std::min(raw_cpu, copied.cpu_seconds);
    const std::vector<float> zeros(cells, 0.0f);
    plain = std::min(plain, ostrel::bench::plain_write(folder / "plain.sus", zeros, "\r\n"));
  }
  std::printf("kestrel_create %7.3f s   plain write loop %7.3f s   ratio %.2f (target 1.50)\n",
              create, plain, create / plain);
  std::printf("kestrel_create %7.3f s   dd of its model %7.3f s   ratio %.2f (target 2.00)\n",
              create, raw, create / raw);
  std::printf("processor      %7.3f s   dd of its model %7.3f s   ratio %.2f\n", create_cpu,
              raw_cpu, create_cpu / raw_cpu);
  std::printf("of which start-up (kestrel_create stopping at a missing definition) %7.3f s\n",
              start_up);
  fs::remove_all(folder);
  return 0;
}

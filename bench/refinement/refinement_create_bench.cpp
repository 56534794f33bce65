// Times kestrel_create, run as a process, refining an existing 100 x 100 x 50 inversion
// (cells of 30 m) into a 300 x 300 x 150 mesh of 10 m cells cut into 4 x 4 tiles, with
// 1,000,000 observed data. Target: at most 30 s. The peak memory is printed beside the
// size of the two models (existing and refined): the run holds one model a mesh and never
// a copy a tile.
//
//   kestrel_refinement_create_bench [runs]
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/refinement_inputs.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;

// Each file is opened in binary mode, so the CR LF line ends are written as given and are not
// translated.
void write_inputs(const fs::path& folder) {
  std::ofstream(folder / "old.msh", std::ios::binary)
      << "100 100 50\r\n0 0 0\r\n100*30\r\n100*30\r\n50*30\r\n";
  {
    std::ofstream model(folder / "old.sus", std::ios::binary);
    // One value in each run of 50 is -1; the other 499,999 values are 0.01.
    for (int i = 0; i < 100 * 100 * 50; ++i) model << (i % 50 == 0 ? "-1\r\n" : "0.01\r\n");
  }
  {
    std::ofstream data(folder / "data.csv", std::ios::binary);
    data << "x,y,elev,tmi\n";
    // A fixed-seed linear congruential generator, wrapping modulo 2^32 as unsigned arithmetic
    // does, makes the same million data on every run.
    unsigned state = 12345;
    char text[64];
    for (int i = 0; i < 1000000; ++i) {
      state = state * 1664525u + 1013904223u;
      // (state >> 8) % 2990 runs from 0 to 2989, so x and y fall between 5 and 2994, inside the 0
      // to 3000 ranges of the definition.
      const double x = 5 + (state >> 8) % 2990;
      state = state * 1664525u + 1013904223u;
      const double y = 5 + (state >> 8) % 2990;
      // The 64-byte buffer holds the longest line: "2994,2994,40,499.5" and its newline come to 19
      // characters.
      char* p = std::to_chars(text, text + sizeof text, x).ptr;
      *p++ = ',';
      p = std::to_chars(p, text + sizeof text, y).ptr;
      *p++ = ',';
      p = std::to_chars(p, text + sizeof text, 40.0).ptr;
      *p++ = ',';
      // The tmi value repeats every 1000 data, rising by 0.5 from 0 to 499.5.
      p = std::to_chars(p, text + sizeof text, (i % 1000) * 0.5).ptr;
      *p++ = '\n';
      data.write(text, p - text);
    }
  }
  {
    std::ofstream topo(folder / "topo.csv", std::ios::binary);
    topo << "x,y,z\n";
    // A 33 x 33 grid of 1089 points, 100 m apart at a constant -5, reaches one spacing past the
    // data area on each side.
    for (int x = -100; x <= 3100; x += 100)
      for (int y = -100; y <= 3100; y += 100) topo << x << ',' << y << ",-5\n";
  }
  std::ofstream(folder / "refine.inp", std::ios::binary)
      << ostrel::bench::refinement_definition({.x_range = "0.0 3000.0 10.0 300.0",
                                               .y_range = "0.0 3000.0 10.0 300.0",
                                               .z_range = "-1500.0 0.0 10.0 150.0 1.0 0.0",
                                               .padding = "1 1",
                                               .tile_size = 85,
                                               .tile_overlap = 5});
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const fs::path folder = ostrel::bench::scratch_folder("kestrel-refine-bench");
  if (folder.empty()) return 1;
  write_inputs(folder);
  const auto program = ostrel::bench::built_program("kestrel_create");
  double best = 1e300, peak = 0;
  for (int run = 0; run < runs; ++run) {
    // Output left by an earlier run is cleared, so the tile file checked below can only come from
    // this run.
    fs::remove_all(folder / "runs");
    const auto timed =
        ostrel::bench::timed_run(program, {"refine.inp", "runs", "ref", "0", "old.msh", "old.sus"},
                                 folder, folder / "log.txt");
    // A zero status is not enough on its own: the run must also have written tile0404.bat under
    // runs/ref.
    if (timed.status != 0 || !fs::exists(folder / "runs" / "ref" / "tile0404.bat")) {
      std::printf("kestrel_create failed (status %d), see %s\n", timed.status,
                  (folder / "log.txt").c_str());
      // This early return leaves the folder and its log in place, because the clean-up further
      // down is reached only after every run succeeds.
      return 1;
    }
    best = std::min(best, timed.seconds);
    // The time is the best of the runs, but the memory is the worst of them.
    peak = std::max(peak, timed.peak_megabytes);
  }
  // Both cell counts at 4 bytes each: (13,500,000 + 500,000) x 4 / 1e6 gives 56 MB.
  const double models = (300.0 * 300 * 150 + 100.0 * 100 * 50) * 4 / 1e6;
  std::printf(
      "kestrel_create 4 x 4-tile refinement onto 300 x 300 x 150, 1,000,000 data: "
      "%.3f s (target 30 s, ratio %.3f); peak %.0f MB, the two models %.0f MB\n",
      best, best / 30.0, peak, models);
  fs::remove_all(folder);
  return 0;
}

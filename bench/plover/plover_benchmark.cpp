// Times Plover, run as a process, on 100,000 magnetic data over a mesh whose gridded core
// is 500 x 500 cells of 10 m (the core runs from node 4 to node n-3, so the mesh has 501
// cells of 10 m between three padding cells of 50 m on each side), so that each of the
// four misfit grids has 1002 x 1002 nodes 5 m apart. The observed data are free-format
// lines, the predicted data the 44-column lines of the inversion programs. Prints the
// seconds of a run without the mesh (reading the data and writing the table) and of the
// whole run with the grids.
//
//   plover_benchmark [folder]     (default: a fresh folder under the temporary folder)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fortio/edit_fields.h"
#include "fortio/text_files.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int data_count = 100000;
constexpr int core_cells = 500;
constexpr double core_width = 10.0, padding_width = 50.0;

void write_inversion(const fs::path& folder) {
  const int cells = core_cells + 7;
  ostrel::fortio::OutputFile mesh(folder / "mesh");
  mesh.line(std::to_string(cells) + " " + std::to_string(cells) + " 40");
  mesh.line("0.0 0.0 1000.0");
  const std::string widths = "3*50.0 " + std::to_string(core_cells + 1) + "*10.0 3*50.0";
  mesh.line(widths);
  mesh.line(widths);
  mesh.line("40*10.0");
  mesh.close();

  ostrel::fortio::OutputFile observed(folder / "mag.obs");
  ostrel::fortio::OutputFile predicted(folder / "maginv3d.pre");
  for (auto* file : {&observed, &predicted}) {
    file->line("  65.0  10.0  55000.0");
    file->line("  65.0  10.0  1");
    file->line(" " + std::to_string(data_count));
  }
  std::mt19937 random(11);
  const double low = 3 * padding_width, high = low + core_cells * core_width;
  std::uniform_real_distribution<double> along(low, high);
  std::normal_distribution<double> noise(0.0, 2.0);
  for (int n = 0; n < data_count; ++n) {
    const double x = along(random), y = along(random), z = 1010.0;
    const double field = 150.0 * std::sin(x / 700.0) * std::cos(y / 900.0) + 0.01 * x;
    std::string& obs = observed.buffer();
    ostrel::fortio::put_fixed(obs, x, 12, 2);
    ostrel::fortio::put_fixed(obs, y, 12, 2);
    ostrel::fortio::put_fixed(obs, z, 10, 2);
    ostrel::fortio::put_fixed(obs, field + noise(random), 12, 4);
    obs.append("   2.0\n");
    observed.flush_if_full();
    std::string& pre = predicted.buffer();
    ostrel::fortio::put_fixed(pre, x, 10, 2);
    ostrel::fortio::put_fixed(pre, y, 10, 2);
    ostrel::fortio::put_fixed(pre, z, 10, 2);
    ostrel::fortio::put_exponent(pre, field, 14, 5);
    pre.push_back('\n');
    predicted.flush_if_full();
  }
  observed.close();
  predicted.close();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  if (argc > 1) {
    folder = argv[1];
    fs::create_directories(folder);
  } else {
    std::string pattern = (fs::temp_directory_path() / "plover-benchmark-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
  }
  write_inversion(folder);
  std::printf("%d data over a %d x %d core, in %s\n", data_count, core_cells, core_cells,
              folder.c_str());
  using ostrel::bench::timed_run;
  const auto plover = ostrel::bench::built_program("plover");
  const auto reading = timed_run(plover, {"mag.obs", "maginv3d.pre", "error.dat"}, folder);
  const auto whole = timed_run(plover, {"mag.obs", "maginv3d.pre", "error.dat", "mesh"}, folder);
  std::printf("reading and table:     %7.3f s, peak %6.1f MB%s\n", reading.seconds,
              reading.peak_megabytes, reading.status == 0 ? "" : " (failed)");
  std::printf("with the four grids:   %7.3f s, peak %6.1f MB%s\n", whole.seconds,
              whole.peak_megabytes, whole.status == 0 ? "" : " (failed)");
  std::printf("targets: whole run at most 60 s on 2 cores, reading at most 2 s\n");
  return reading.status == 0 && whole.status == 0 ? 0 : 1;
}

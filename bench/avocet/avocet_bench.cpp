// Times Avocet, run as a process, refining a magnetic inversion of 100 x 100 x 50 cells
// to 400 x 400 x 100 cells in 4 x 4 tiles with 1,000,000 observed data, linear
// interpolation and regional removal per tile. The inversion is written at run time in a
// temporary folder. Prints the seconds and peak memory beside the targets. Then the same
// run with model method 0 (minimum-curvature gridding of 500 vertical sections with
// Avocet's own gridding build), beside three times the first run's time. The machine
// may be shared: the load averages are printed, and each run's processor time (user and
// system) beside its wall time, with the ratio of the processor times as well.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "fortio/text_files.h"
#include "support/plain_loops.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;
namespace fortio = ostrel::fortio;

constexpr double kTargetSeconds = 60.0;
constexpr double kTargetMegabytes = 1024.0;
constexpr double kSectionsTargetRatio = 3.0;  // method 0 against the run with method 1

std::string number(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Old mesh: 4 padding cells at each side around 92 core cells of 49 m along x and y;
// 46 layers of 20 m over 4 padding layers along z.
void write_inversion(const fs::path& folder) {
  const fs::path ubc = folder / "ubc";
  fs::create_directory(ubc);
  fortio::OutputFile mesh(ubc / "mesh");
  mesh.line("100 100 50");
  mesh.line("0.0 0.0 0.0");
  mesh.line("400.0 200.0 100.0 50.0 92*49.0 50.0 100.0 200.0 400.0");
  mesh.line("400.0 200.0 100.0 50.0 92*49.0 50.0 100.0 200.0 400.0");
  mesh.line("46*20.0 40.0 80.0 160.0 320.0");
  mesh.close();

  std::mt19937 random(11);
  std::uniform_real_distribution<double> susceptibility(0.0, 0.05);
  fortio::OutputFile model(ubc / "maginv3d.sus");
  for (int n = 0; n < 100 * 100 * 50; ++n) {
    model.buffer() += " " + number(susceptibility(random)) + "\n";
    model.flush_if_full();
  }
  model.close();
  fortio::OutputFile sensitivity(ubc / "magsen3d.inp");
  sensitivity.write("mesh\nmag.obs\ntopo.dat\n");
  sensitivity.close();
  fortio::OutputFile observations(ubc / "mag.obs");
  observations.write("65.0 -10.0 55000.0\n65.0 -10.0 1\n1\n1000.0 1000.0 10.0 5.0 1.0\n");
  observations.close();
  fortio::OutputFile inversion(ubc / "maginv3d.inp");
  inversion.write("1\nmesh\nmag.obs\ntopo.dat\n2\ninitial.sus\nreference.sus\nalphas\n");
  inversion.close();

  // One million data over the refined core (750 .. 5258 m along x and y).
  std::uniform_real_distribution<double> position(750.0, 5258.0);
  std::uniform_real_distribution<double> field(-200.0, 800.0);
  fortio::OutputFile data(folder / "data.txt");
  data.line("x y z tmi");
  for (int n = 0; n < 1000000; ++n) {
    data.buffer() += number(position(random)) + " " + number(position(random)) + " 30.0 " +
                     number(field(random)) + "\n";
    data.flush_if_full();
  }
  data.close();

  for (const char* method : {"1", "0"}) {
    fortio::OutputFile setup(folder / (std::string("setup") + method + ".inp"));
    setup.write(
        "ubc\n\ndata.txt\n1 1 2 3 4 0.0\n5.0 1.0\n0.0\nout\nnull\n"
        "-960.0 10.0\n11.5 120\n11.5 120\n1 " +
        std::string(method) + "\n5\n1\n");
    setup.close();
  }
}

}  // namespace

int main() {
  const fs::path folder = ostrel::bench::scratch_folder("avocet-bench");
  if (folder.empty()) return 1;
  write_inversion(folder);
  std::printf("load average before: %s\n", ostrel::bench::load_text().c_str());
  const auto run = ostrel::bench::timed_run(ostrel::bench::built_program("avocet"), {"setup1.inp"},
                                            folder, folder / "console.txt");
  if (run.status != 0) std::printf("avocet failed (status %d)\n", run.status);
  // The layout as the run reported it, so a changed layout shows beside the figures.
  {
    const fortio::InputText console(folder / "console.txt");
    std::string_view rest = console.view();
    for (int shown = 0; !rest.empty() && shown < 5;) {
      const auto end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      if (line.find("Number of x tiles") != std::string_view::npos ||
          line.find("Number of y tiles") != std::string_view::npos ||
          line.find("Number of refined") != std::string_view::npos) {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        ++shown;
      }
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  std::printf("avocet, 100x100x50 -> 400x400x100, 16 tiles, 1,000,000 data:\n");
  std::printf("  time   %7.2f s   (target %.0f s, ratio %.2f; processor %.2f s)\n", run.seconds,
              kTargetSeconds, run.seconds / kTargetSeconds, run.cpu_seconds);
  std::printf("  memory %7.1f MB  (target %.0f MB, ratio %.2f)\n", run.peak_megabytes,
              kTargetMegabytes, run.peak_megabytes / kTargetMegabytes);

  fs::remove_all(folder / "out");
  const auto sections = ostrel::bench::timed_run(ostrel::bench::built_program("avocet"),
                                                 {"setup0.inp"}, folder, folder / "console0.txt");
  if (sections.status != 0)
    std::printf("avocet with method 0 failed (status %d)\n", sections.status);
  const double limit = kSectionsTargetRatio * run.seconds;
  std::printf("the same with model method 0 (500 sections gridded):\n");
  std::printf("  time   %7.2f s   (target %.2f s = %.0fx the run above, ratio %.2f)\n",
              sections.seconds, limit, kSectionsTargetRatio, sections.seconds / limit);
  const double cpu_limit = kSectionsTargetRatio * run.cpu_seconds;
  std::printf("  processor %4.2f s (target %.2f s = %.0fx the processor time above, ratio %.2f)\n",
              sections.cpu_seconds, cpu_limit, kSectionsTargetRatio,
              sections.cpu_seconds / cpu_limit);
  std::printf("  memory %7.1f MB  (target %.0f MB, ratio %.2f)\n", sections.peak_megabytes,
              kTargetMegabytes, sections.peak_megabytes / kTargetMegabytes);
  std::printf("load average after: %s\n", ostrel::bench::load_text().c_str());
  fs::remove_all(folder);
  return run.status == 0 && sections.status == 0 ? 0 : 1;
}

// Times MINC on 100,000 scattered points over a 1000 x 1000 square onto 251, 501, 1001
// and 2001 nodes a side (at 1001 also with a search radius of 8 cells), and GMT's
// blockmean + surface -T0 on the same points and lattices in the same run (blockmean
// first, as GMT advises). Each run is a child process, so that its peak memory is its
// own; each figure is the best of the repeats, and the load average is printed before
// and after, since the machine may be shared.
//
//   minc_benchmark [folder] [--repeats N] [--sizes 251,501,...]
//   (default folder: a fresh one under the temporary folder, removed at the end; 1 repeat;
//   all four sizes)
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gridding/minc.h"
#include "support/plain_loops.h"
#include "support/scattered_points.h"
#include "support/timed_run.h"

namespace {

using ostrel::bench::timed_child;
using ostrel::bench::timed_run;
using ostrel::bench::TimedRun;

constexpr int points = 100000;
constexpr float side = 1000.0f;  // the points cover 0..side along x and y
constexpr float target_ratio = 1.5f;
// The peak memory allowed for the radius-0 run at each size.
constexpr double target_megabytes = 64.0;

// Splits PATH on ':' and returns the first executable folder/name found; empty entries are
// skipped, and the result is empty when PATH is unset or nothing matches.
std::string find_on_path(const std::string& name) {
  std::stringstream folders(std::getenv("PATH") == nullptr ? "" : std::getenv("PATH"));
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// nodes - 1 intervals span the side: 1001 nodes give 1.0, 251 give 4.0. parse_sizes keeps counts
// below 6 out.
float spacing(int nodes) { return side / static_cast<float>(nodes - 1); }

// Returns the child's exit status: 0 on success, 1 when MINC throws or reports mask_row_unread.
// The radius is given in cells and converted to distance, so 8 cells at 1001 nodes is 8.0.
int grid(int nodes, float radius_cells, const std::string& output) {
  ostrel::gridding::MincRequest request;
  request.outfil = output;
  request.nci = request.nri = nodes;
  request.delxi = request.delyi = spacing(nodes);
  request.radiusi = radius_cells * spacing(nodes);
  request.datfil = "points.bin";
  std::int32_t solver_counter = 0;
  try {
    return ostrel::gridding::MINC(request, solver_counter).mask_row_unread ? 1 : 0;
  } catch (const ostrel::gridding::MincFailure&) {
    return 1;
  }
}

// The best time and the highest peak of `repeats` runs; failed when any run failed.
TimedRun best_of(int repeats, const std::function<TimedRun()>& run) {
  // Seconds start high so the first run sets them; a later success does not clear an earlier
  // failure's status.
  TimedRun best;
  best.seconds = 1.0e30;
  best.status = 0;
  for (int r = 0; r < repeats; ++r) {
    const TimedRun one = run();
    best.seconds = std::min(best.seconds, one.seconds);
    best.peak_megabytes = std::max(best.peak_megabytes, one.peak_megabytes);
    if (one.status != 0) best.status = one.status;
  }
  return best;
}

const char* failed(const TimedRun& run) { return run.status == 0 ? "" : " (failed)"; }

// "251,501" gives {251, 501}. Any text that is not a number, such as "251x" or "251,,501", or a
// value under 6 empties the result, which main reports as an error.
std::vector<int> parse_sizes(std::string_view text) {
  std::vector<int> sizes;
  while (!text.empty()) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < 6) return {};
    sizes.push_back(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.empty() && text.front() == ',') text.remove_prefix(1);
  }
  return sizes;
}

}  // namespace

// Any argument other than the two options is taken as the folder; the last one given wins.
int main(int argc, char** argv) {
  std::filesystem::path folder;
  int repeats = 1;
  std::vector<int> sizes = {251, 501, 1001, 2001};
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg == "--repeats" && a + 1 < argc) {
      repeats = std::max(1, std::atoi(argv[++a]));
    } else if (arg == "--sizes" && a + 1 < argc) {
      sizes = parse_sizes(argv[++a]);
      if (sizes.empty()) {
        std::fprintf(stderr,
                     "minc_benchmark: --sizes takes node counts of 6 or more, comma-separated\n");
        return 2;
      }
    } else {
      folder = arg;
    }
  }
  // Only a folder made here is removed at the end; a folder given is kept.
  const bool fresh_folder = folder.empty();
  if (fresh_folder) {
    folder = ostrel::bench::scratch_folder("minc-benchmark");
    if (folder.empty()) return 1;
  } else {
    std::filesystem::create_directories(folder);
  }
  // Every relative name below (points.bin, blocks.bin, the .grd files, surface.nc) is resolved in
  // this folder.
  std::filesystem::current_path(folder);
  ostrel::bench::write_scattered_points("points.bin", points, side, 2024, [](float x, float y) {
    return 100.0f * std::sin(x / 150.0f) * std::cos(y / 200.0f) + 0.05f * x;
  });
  std::printf("%d scattered points over %g x %g, best of %d, in %s\n", points, side, side, repeats,
              folder.c_str());
  std::printf("load average before: %s (%ld processors)\n", ostrel::bench::load_text().c_str(),
              ::sysconf(_SC_NPROCESSORS_ONLN));

  // Without GMT, times and memory are still printed, but the target line reads "not checked".
  const std::string gmt = find_on_path("gmt");
  if (gmt.empty()) std::printf("GMT: gmt is not installed, no comparison\n");
  std::printf("%6s %-16s %9s %9s %11s %9s %7s\n", "nodes", "run", "MINC s", "MINC MB", "GMT s",
              "GMT MB", "ratio");
  bool within = true;
  for (const int nodes : sizes) {
    const std::string name = "minc" + std::to_string(nodes);
    const TimedRun plain = best_of(
        repeats, [&] { return timed_child([&] { return grid(nodes, 0.0f, name + ".grd"); }); });
    std::vector<std::pair<std::string, TimedRun>> runs = {{"radius 0", plain}};
    // The radius-8 run is added only at 1001 nodes.
    if (nodes == 1001)
      runs.emplace_back(
          "radius 8 cells", best_of(repeats, [&] {
            return timed_child([&] { return grid(nodes, 8.0f, name + "_radius8.grd"); });
          }));
    TimedRun reference;
    if (!gmt.empty()) {
      char step[32];
      // %.9g writes 1001 nodes' spacing of 1.0 as "1" and 251 nodes' as "4", giving -I1 and -I4.
      std::snprintf(step, sizeof step, "%.9g", static_cast<double>(spacing(nodes)));
      // With side 1000 this is "-R0/1000/0/1000".
      const std::string region = "-R0/" + std::to_string(static_cast<int>(side)) + "/0/" +
                                 std::to_string(static_cast<int>(side));
      const std::string increment = std::string("-I") + step;
      reference = best_of(repeats, [&] {
        // surface reads blocks.bin, so blockmean must run first within each repeat.
        const TimedRun blockmean =
            timed_run(gmt, {"blockmean", "points.bin", "-bi3f", "-bo3f", region, increment}, {},
                      "blocks.bin");
        const TimedRun surface = timed_run(
            gmt, {"surface", "blocks.bin", "-bi3f", region, increment, "-T0", "-Gsurface.nc"});
        TimedRun both;
        // The two GMT steps count as one run: times add, the peak is the larger of the two, and
        // the first failure gives the status.
        both.seconds = blockmean.seconds + surface.seconds;
        both.peak_megabytes = std::max(blockmean.peak_megabytes, surface.peak_megabytes);
        both.status = blockmean.status != 0 ? blockmean.status : surface.status;
        return both;
      });
    }
    for (const auto& [label, run] : runs) {
      if (gmt.empty()) {
        std::printf("%6d %-16s %9.3f %9.1f%s\n", nodes, label.c_str(), run.seconds,
                    run.peak_megabytes, failed(run));
        continue;
      }
      // A ratio above 1 means MINC took longer than GMT.
      const double ratio = run.seconds / reference.seconds;
      std::printf("%6d %-16s %9.3f %9.1f %11.3f %9.1f %7.2f%s%s\n", nodes, label.c_str(),
                  run.seconds, run.peak_megabytes, reference.seconds, reference.peak_megabytes,
                  ratio, failed(run), failed(reference));
      // Only the 1001-node radius-0 run is held to the time target.
      if (nodes == 1001 && label == "radius 0" && ratio > target_ratio) within = false;
    }
    // The memory target is applied to the radius-0 run at every size, whether or not GMT is
    // present.
    if (plain.peak_megabytes > target_megabytes) within = false;
  }
  std::printf("GMT s = gmt blockmean + gmt surface -T0; ratio = MINC / GMT\n");
  std::printf(
      "target: ratio at most %.1f at 1001 nodes (radius 0), peak memory at most %.0f MB: %s\n",
      static_cast<double>(target_ratio), target_megabytes,
      gmt.empty() ? "not checked"
      : within    ? "met"
                  : "NOT met");
  std::printf("load average after: %s\n", ostrel::bench::load_text().c_str());
  if (fresh_folder) std::filesystem::remove_all(folder);
  // The exit status is 0 even when a target is not met or a run failed.
  return 0;
}

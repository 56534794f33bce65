// Times the refinement program's older MINC gridding a topography onto 1500 x 1500
// nodes, as Avocet grids its topography: 250,000 scattered elevations of a rolling
// surface, no search radius, linear values. The current build grids the same points in
// the same run for comparison. Each run is a child process, so that its peak memory is
// its own; the load average is printed, since the machine may be shared.
//
//   older_minc_benchmark [folder]   (default: a fresh one under the temporary folder)
//   A folder given is kept, with each build's minc.log (the older one as minc_older.log).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gridding/gridding_profile.h"
#include "gridding/minc.h"
#include "support/plain_loops.h"
#include "support/scattered_points.h"
#include "support/timed_run.h"

namespace {

constexpr int kNodes = 1500;
constexpr int kPoints = 250000;
constexpr float kSpacing = 10.0f;  // a third of 30 m refined cells
constexpr float kSide = kSpacing * (kNodes - 1);

int grid(const ostrel::gridding::GriddingProfile& profile) {
  ostrel::gridding::MincRequest request;
  request.outfil = "topo.grd";
  request.nci = request.nri = kNodes;
  request.delxi = request.delyi = kSpacing;
  request.datfil = "grddat.dat";
  request.dvali = -99999.0f;
  std::int32_t solver_counter = 0;
  try {
    return ostrel::gridding::MINC(request, solver_counter, profile).mask_row_unread ? 1 : 0;
  } catch (const ostrel::gridding::MincFailure&) {
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  if (argc > 1) {
    folder = argv[1];
    std::filesystem::create_directories(folder);
  } else {
    folder = ostrel::bench::scratch_folder("older-minc-benchmark");
    if (folder.empty()) return 1;
  }
  std::filesystem::current_path(folder);
  ostrel::bench::write_scattered_points("grddat.dat", kPoints, kSide, 5, [](float x, float y) {
    return 400.0f + 60.0f * std::sin(x / 1500.0f) * std::cos(y / 2100.0f);
  });
  std::printf("%d topography points onto %d x %d nodes, in %s\n", kPoints, kNodes, kNodes,
              folder.c_str());
  std::printf("load average before: %s\n", ostrel::bench::load_text().c_str());
  const auto older =
      ostrel::bench::timed_child([] { return grid(ostrel::gridding::older_profile()); });
  std::printf("older build   %8.2f s %8.1f MB%s\n", older.seconds, older.peak_megabytes,
              older.status == 0 ? "" : " (failed)");
  std::filesystem::rename("minc.log", "minc_older.log");
  const auto current =
      ostrel::bench::timed_child([] { return grid(ostrel::gridding::standard_profile()); });
  std::printf("current build %8.2f s %8.1f MB%s  (reference; older / current %.2f)\n",
              current.seconds, current.peak_megabytes, current.status == 0 ? "" : " (failed)",
              older.seconds / current.seconds);
  std::printf("load average after: %s\n", ostrel::bench::load_text().c_str());
  if (argc <= 1) std::filesystem::remove_all(folder);
  return older.status == 0 && current.status == 0 ? 0 : 1;
}

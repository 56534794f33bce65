// Times MINC on 100,000 scattered points onto 1001 x 1001 nodes, without a search
// radius and with one of 8 cells, and GMT's surface -T0 on the same points and lattice
// in the same run (after blockmean, as GMT advises). Each run is a child process, so
// that its peak memory is its own.
//
//   minc_benchmark [folder]     (default: a fresh folder under the temporary folder)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gridding/byte_file.h"
#include "gridding/minc.h"
#include "support/timed_run.h"

namespace {

using ostrel::bench::TimedRun;
using ostrel::bench::timed_child;
using ostrel::bench::timed_run;
using ostrel::gridding::ByteFile;

constexpr int points = 100000;
constexpr int nodes = 1001;

std::string find_on_path(const std::string& name) {
  std::stringstream folders(std::getenv("PATH") == nullptr ? "" : std::getenv("PATH"));
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

void write_points(const std::filesystem::path& path) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> along(0.0f, nodes - 1.0f);
  std::vector<float> records;
  records.reserve(3 * points);
  for (int n = 0; n < points; ++n) {
    const float x = along(random), y = along(random);
    records.insert(records.end(), {x, y, 100.0f * std::sin(x / 150.0f) * std::cos(y / 200.0f) + 0.05f * x});
  }
  ByteFile file(path, ByteFile::Mode::create);
  file.write(records.data(), records.size() * 4);
  file.close();
}

int grid(float radius, const char* output) {
  ostrel::gridding::MincRequest request;
  request.outfil = output;
  request.nci = request.nri = nodes;
  request.radiusi = radius;
  request.datfil = "points.bin";
  float low = 0, high = 0;
  std::int32_t ierr = 0;
  ostrel::gridding::MINC(request, low, high, ierr);
  return ierr == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  if (argc > 1) {
    folder = argv[1];
    std::filesystem::create_directories(folder);
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "minc-benchmark-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
  }
  std::filesystem::current_path(folder);
  write_points("points.bin");
  std::printf("%d scattered points onto %d x %d nodes, in %s\n", points, nodes, nodes, folder.c_str());

  const TimedRun plain = timed_child([] { return grid(0.0f, "minc.grd"); });
  const TimedRun masked = timed_child([] { return grid(8.0f, "minc_radius8.grd"); });
  std::printf("MINC, radius 0:         %7.3f s, peak %6.1f MB%s\n", plain.seconds, plain.peak_megabytes,
              plain.status == 0 ? "" : " (failed)");
  std::printf("MINC, radius 8 cells:   %7.3f s, peak %6.1f MB%s\n", masked.seconds, masked.peak_megabytes,
              masked.status == 0 ? "" : " (failed)");

  const std::string gmt = find_on_path("gmt");
  if (gmt.empty()) {
    std::printf("GMT: gmt is not installed, no comparison\n");
    return 0;
  }
  const std::string region = "-R0/" + std::to_string(nodes - 1) + "/0/" + std::to_string(nodes - 1);
  const TimedRun blockmean =
      timed_run(gmt, {"blockmean", "points.bin", "-bi3f", "-bo3f", region, "-I1"}, {}, "blocks.bin");
  const TimedRun surface =
      timed_run(gmt, {"surface", "blocks.bin", "-bi3f", region, "-I1", "-T0", "-Gsurface.nc"});
  std::printf("GMT blockmean:          %7.3f s, peak %6.1f MB\n", blockmean.seconds, blockmean.peak_megabytes);
  std::printf("GMT surface -T0:        %7.3f s, peak %6.1f MB%s\n", surface.seconds, surface.peak_megabytes,
              surface.status == 0 ? "" : " (failed)");
  std::printf("ratio MINC / surface:   %7.2f (radius 0), %.2f (radius 8)\n", plain.seconds / surface.seconds,
              masked.seconds / surface.seconds);
  std::printf("ratio MINC / (blockmean + surface): %.2f (radius 0), %.2f (radius 8)\n",
              plain.seconds / (blockmean.seconds + surface.seconds),
              masked.seconds / (blockmean.seconds + surface.seconds));
  std::printf("targets: ratio at most 3, peak memory at most 64 MB\n");
  return 0;
}

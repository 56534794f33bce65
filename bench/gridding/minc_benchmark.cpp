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
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gridding/byte_file.h"
#include "gridding/minc.h"

extern char** environ;

namespace {

using ostrel::gridding::ByteFile;

constexpr int points = 100000;
constexpr int nodes = 1001;

struct Run {
  double seconds = 0.0;
  double peak_megabytes = 0.0;
  int status = -1;
};

Run finish(pid_t pid, std::chrono::steady_clock::time_point start) {
  Run run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs `work` in a child process; its result is the exit status.
Run in_child(const std::function<int()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  return finish(pid, start);
}

// Runs a program with its standard output sent to a file (or discarded).
Run program(const std::string& path, const std::vector<std::string>& arguments, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  return finish(pid, start);
}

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

  const Run plain = in_child([] { return grid(0.0f, "minc.grd"); });
  const Run masked = in_child([] { return grid(8.0f, "minc_radius8.grd"); });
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
  const Run blockmean = program(gmt, {"blockmean", "points.bin", "-bi3f", "-bo3f", region, "-I1"}, "blocks.bin");
  const Run surface = program(gmt, {"surface", "blocks.bin", "-bi3f", region, "-I1", "-T0", "-Gsurface.nc"}, "");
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

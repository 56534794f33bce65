// 2,000,000 CSV rows read, placed on a 400 x 400 mesh and written as an observation file,
// once with one datum a cell and once with every datum (the list). Each run is a forked
// child, so the peak memory is its own. Target: at most 5 s and 500 MB each. Beside the
// figures: the reference, the plainest loop over the same rows (std::from_chars of the four
// numbers of each row, std::to_chars of them into one line a row), and the ratio to it.
// Each figure is the median processor time of three rounds, the three runs taken in turn.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/recording_prompt.h"
#include "kestrel/observations/inversion_data_writer.h"
#include "kestrel/observations/observed_data_processing.h"
#include "support/plain_loops.h"
#include "support/timed_run.h"
#include "tests/kestrel/observations/observed_data_fixture.h"

namespace ostrel::kestrel {
namespace {

constexpr int kRows = 2000000, kCells = 400;
constexpr double kCell = 10;

void write_csv(const std::filesystem::path& path) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(0, kCells * kCell);
  std::uniform_real_distribution<double> value(-500, 500);
  std::string text = "x,y,z,tmi\r\n";
  char buffer[32];
  const auto append = [&](double v, int decimals, char end) {
    const auto done =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    text.append(buffer, done.ptr);
    text += end;
  };
  for (int i = 0; i < kRows; ++i) {
    append(across(random), 2, ',');
    append(across(random), 2, ',');
    append(40.0, 1, ',');
    append(value(random), 3, '\r');
    text += '\n';
  }
  std::ofstream(path, std::ios::binary) << text;
}

new_mesh mesh_400() {
  new_mesh mesh = ostrel::test::square_mesh(kCells, kCell, 1);
  mesh.z_nodes = {0, -10};
  return mesh;
}

int run(const std::filesystem::path& folder, int per_cell) {
  inversion_definition d;
  d.inversion_method = inversion_method::ubc_magnetic_v5;
  ostrel::test::read_csv_columns(d, folder / "data.csv", kCell);
  d.obs_data_per_cell = per_cell;
  d.error_percent = 5;
  const new_mesh mesh = mesh_400();
  RecordingPrompt prompt;
  NullProgress progress;
  placed_observations data;
  long long readings = 0;
  const observed_data_inputs inputs{d, 1, mesh, {}, nullptr, nullptr};
  if (process_inversion_data(inputs, data, readings, prompt, progress) != 0) return 1;
  const int nout = write_inversion_data(d, 1, data, 0, folder / "mag.obs",
                                        {1, kCells + 1, 1, kCells + 1}, progress);
  std::printf("  %lld readings, %d lines written\n", readings, nout);
  std::fflush(stdout);
  return 0;
}

// The reference: reads the rows in 4 MB blocks with std::from_chars and writes each row's
// four numbers with std::to_chars, one line a row, through a block of a megabyte.
int plain_rows(const std::filesystem::path& folder) {
  const int in = ::open((folder / "data.csv").c_str(), O_RDONLY | O_CLOEXEC);
  const int out =
      ::open((folder / "plain.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) return 1;
  std::string block(4 << 20, '\0'), written;
  written.reserve((1 << 20) + 256);
  std::size_t kept = 0;
  bool header = true;
  long long rows = 0;
  for (;;) {
    const ssize_t got = ::read(in, block.data() + kept, block.size() - kept);
    const char* p = block.data();
    const char* stop = block.data() + kept + (got > 0 ? got : 0);
    const char* last = stop;  // up to the last whole line unless the file has ended
    if (got > 0)
      while (last > p && last[-1] != '\n') --last;
    while (p < last) {
      const char* end = static_cast<const char*>(std::memchr(p, '\n', last - p));
      if (end == nullptr) end = last;
      if (!header) {
        double v[4] = {};
        const char* q = p;
        for (double& value : v) {
          q = std::from_chars(q, end, value).ptr;
          if (q < end) ++q;
        }
        char line[128];
        char* w = line;
        for (const double value : v) {
          *w++ = ' ';
          w = std::to_chars(w, line + sizeof line, value, std::chars_format::fixed, 4).ptr;
        }
        *w++ = '\r';
        *w++ = '\n';
        written.append(line, w);
        ++rows;
        if (written.size() >= (1 << 20)) {
          if (::write(out, written.data(), written.size()) < 0) return 1;
          written.clear();
        }
      }
      header = false;
      p = end + 1;
    }
    if (got <= 0) break;
    kept = static_cast<std::size_t>(stop - last);
    std::memmove(block.data(), last, kept);
  }
  if (::write(out, written.data(), written.size()) < 0) return 1;
  ::close(in);
  ::close(out);
  return rows == kRows ? 0 : 1;
}

}  // namespace
}  // namespace ostrel::kestrel

namespace {

constexpr int kRounds = 3;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  using ostrel::bench::TimedRun;
  const fs::path folder = fs::temp_directory_path() / "ostrel_observed_data_bench";
  fs::create_directories(folder);
  ostrel::kestrel::write_csv(folder / "data.csv");
  std::printf("machine load: %s; medians of %d rounds, the reference and the two runs in turn\n",
              ostrel::bench::load_text().c_str(), kRounds);
  std::fflush(stdout);
  // Rounds in turn, so that a change in the machine's load falls on all three alike.
  std::vector<TimedRun> plain, per_cell_runs[2];
  for (int round = 0; round < kRounds; ++round) {
    plain.push_back(
        ostrel::bench::timed_child([&] { return ostrel::kestrel::plain_rows(folder); }));
    for (const int per_cell : {1, 0})
      per_cell_runs[per_cell].push_back(
          ostrel::bench::timed_child([&] { return ostrel::kestrel::run(folder, per_cell); }));
  }
  const auto processor = [](const std::vector<TimedRun>& runs) {
    std::vector<double> seconds;
    for (const TimedRun& r : runs) seconds.push_back(r.cpu_seconds);
    return median(seconds);
  };
  const auto failed = [](const std::vector<TimedRun>& runs) {
    return std::any_of(runs.begin(), runs.end(), [](const TimedRun& r) { return r.status != 0; });
  };
  const double reference = processor(plain);
  std::printf(
      "reference, the same rows read with std::from_chars and written with std::to_chars:"
      " %.2f s processor time, %.0f MB%s\n",
      reference, plain.front().peak_megabytes, failed(plain) ? " FAILED" : "");
  for (const int per_cell : {1, 0}) {
    const std::vector<TimedRun>& runs = per_cell_runs[per_cell];
    const double seconds = processor(runs);
    std::vector<double> elapsed;
    for (const TimedRun& r : runs) elapsed.push_back(r.seconds);
    std::printf(
        "observed data, 2,000,000 rows onto 400 x 400, %s: %.2f s processor time (%.2f x the"
        " reference; target 5 s, ratio %.2f; %.2f s elapsed), %.0f MB (target 500 MB, ratio"
        " %.2f)%s\n",
        per_cell == 1 ? "one datum a cell" : "every datum", seconds,
        reference > 0 ? seconds / reference : 0.0, seconds / 5.0, median(elapsed),
        runs.front().peak_megabytes, runs.front().peak_megabytes / 500.0,
        failed(runs) ? " FAILED" : "");
  }
  fs::remove_all(folder);
  return 0;
}

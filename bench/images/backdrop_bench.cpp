// The backdrop of a big grid: a 10000 x 10000 float grid drawn whole (target: at most 3 s
// and 100 MB beyond the picture, reading only the nodes the thinning keeps), measured in a
// forked child, so the peak memory is the work's own. (The GeoTIFF conversion has its own
// benchmark, geotiff_bench.)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"
#include "kestrel/images/backdrop_drawing.h"
#include "kestrel/images/qt/image_canvas.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrel;

constexpr std::int32_t grid_size = 10000;
constexpr double time_target = 3.0, memory_target = 100.0;

fs::path big_grid() { return fs::temp_directory_path() / "ostrel_bench_backdrop.grd"; }

// Writes the grid row by row (kept between runs: 400 MB).
void make_grid() {
  const std::int64_t bytes = 512 + std::int64_t(grid_size) * grid_size * 4;
  if (fs::exists(big_grid()) && std::int64_t(fs::file_size(big_grid())) == bytes) return;
  gridding::GridHeader header;
  header.columns = header.rows = grid_size;
  header.column_spacing = header.row_spacing = 25.0;
  header.x0 = 500000, header.y0 = 7000000;
  header.minimum = 0, header.maximum = 2 * grid_size;
  ostrel::ByteFile file(big_grid(), ostrel::ByteFile::Mode::create);
  gridding::write_grid_header(file, header);
  std::vector<float> row(grid_size);
  for (std::int32_t r = 0; r < grid_size; ++r) {
    for (std::int32_t c = 0; c < grid_size; ++c)
      row[c] = float(c + r) + float((c * 7 + r * 3) % 11);
    file.write_at(gridding::grid_row_offset(r, grid_size * 4), row.data(), row.size() * 4);
  }
}

}  // namespace

int main() {
  make_grid();
  const bench::TimedRun baseline = bench::timed_child([] {
    images::ImageCanvas canvas(1000, 800);
    return 0;
  });
  const bench::TimedRun draw = bench::timed_child([] {
    images::ImageCanvas canvas(1000, 800);
    images::BackdropRequest request;
    images::BackdropMapping mapping;
    RecordingPrompt prompt;
    const int status =
        images::display_background_image(big_grid().string(), request, canvas, mapping, prompt);
    return status == 0 && mapping.thinning == 20 ? 0 : 1;
  });
  const double beyond = draw.peak_megabytes - baseline.peak_megabytes;
  std::printf(
      "draw %d x %d float grid whole: %.2f s (target %.1f s, ratio %.2f), "
      "%.1f MB beyond the picture (target %.0f MB, ratio %.2f), status %d\n",
      grid_size, grid_size, draw.seconds, time_target, draw.seconds / time_target, beyond,
      memory_target, beyond / memory_target, draw.status);

  return draw.status == 0 ? 0 : 1;
}

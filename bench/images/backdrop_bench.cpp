// Backdrops of big files: a 10000 x 10000 float grid drawn whole (target: at most 3 s and
// 100 MB beyond the picture, reading only the nodes the thinning keeps), and a float
// GeoTIFF of 5000 x 5000 samples converted to a grid strip by strip (memory stays small).
// Each figure is measured in a forked child, so the peak memory is the work's own.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "gridding/byte_file.h"
#include "gridding/geosoft_grid.h"
#include "kestrel/images/backdrop_drawing.h"
#include "kestrel/images/geotiff_reader.h"
#include "kestrel/images/qt/image_canvas.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrel;

constexpr std::int32_t grid_size = 10000;
constexpr std::int32_t tiff_size = 5000;
constexpr double time_target = 3.0, memory_target = 100.0;

fs::path big_grid() { return fs::temp_directory_path() / "ostrel_bench_backdrop.grd"; }
fs::path big_tiff() { return fs::temp_directory_path() / "ostrel_bench_backdrop.tif"; }

// Writes the grid row by row (kept between runs: 400 MB).
void make_grid() {
  const std::int64_t bytes = 512 + std::int64_t(grid_size) * grid_size * 4;
  if (fs::exists(big_grid()) && std::int64_t(fs::file_size(big_grid())) == bytes) return;
  gridding::GridHeader header;
  header.columns = header.rows = grid_size;
  header.column_spacing = header.row_spacing = 25.0;
  header.x0 = 500000, header.y0 = 7000000;
  header.minimum = 0, header.maximum = 2 * grid_size;
  gridding::ByteFile file(big_grid(), gridding::ByteFile::Mode::create);
  gridding::write_grid_header(file, header);
  std::vector<float> row(grid_size);
  for (std::int32_t r = 0; r < grid_size; ++r) {
    for (std::int32_t c = 0; c < grid_size; ++c)
      row[c] = float(c + r) + float((c * 7 + r * 3) % 11);
    file.write_at(gridding::grid_row_offset(r, grid_size * 4), row.data(), row.size() * 4);
  }
}

void put16(std::string& s, std::uint16_t v) { s.append(reinterpret_cast<char*>(&v), 2); }
void put32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<char*>(&v), 4); }

// A little-endian float GeoTIFF, 16 rows a strip.
void make_tiff() {
  const std::uint32_t rows_per_strip = 16;
  const std::uint32_t strips = (tiff_size + rows_per_strip - 1) / rows_per_strip;
  const std::uint32_t entries = 11;
  const std::uint32_t ifd = 8, after_ifd = ifd + 2 + 12 * entries + 4;
  const std::uint32_t scale_at = after_ifd, tie_at = scale_at + 24, offsets_at = tie_at + 48;
  const std::uint32_t counts_at = offsets_at + 4 * strips, data_at = counts_at + 4 * strips;
  std::string head = "II";
  put16(head, 42);
  put32(head, ifd);
  put16(head, entries);
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         std::uint32_t value) {
    put16(head, tag), put16(head, type), put32(head, count), put32(head, value);
  };
  entry(256, 4, 1, tiff_size);
  entry(257, 4, 1, tiff_size);
  entry(258, 3, 1, 32);
  entry(259, 3, 1, 1);
  entry(273, 4, strips, offsets_at);
  entry(277, 3, 1, 1);
  entry(278, 4, 1, rows_per_strip);
  entry(279, 4, strips, counts_at);
  entry(339, 3, 1, 3);
  entry(33550, 12, 3, scale_at);
  entry(33922, 12, 6, tie_at);
  put32(head, 0);
  const double scale[3] = {10, 10, 0}, tie[6] = {0, 0, 0, 300000, 6000000, 0};
  head.append(reinterpret_cast<const char*>(scale), 24);
  head.append(reinterpret_cast<const char*>(tie), 48);
  for (std::uint32_t s = 0; s < strips; ++s)
    put32(head, data_at + s * rows_per_strip * tiff_size * 4);
  for (std::uint32_t s = 0; s < strips; ++s)
    put32(head,
          std::min<std::uint32_t>(rows_per_strip, tiff_size - s * rows_per_strip) * tiff_size * 4);
  gridding::ByteFile file(big_tiff(), gridding::ByteFile::Mode::create);
  file.write(head.data(), head.size());
  std::vector<float> row(tiff_size);
  for (std::int32_t r = 0; r < tiff_size; ++r) {
    for (std::int32_t c = 0; c < tiff_size; ++c) row[c] = float(c - r);
    file.write(row.data(), row.size() * 4);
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

  make_tiff();
  const bench::TimedRun convert = bench::timed_child([] {
    images::GeoTiffTags tags;
    const fs::path grid = fs::temp_directory_path() / "ostrel_bench_backdrop_tif.grd";
    const int status = images::read_geotiff_tags(images::GeoTiffMode::data, big_tiff(), tags, grid);
    std::error_code ignored;
    fs::remove(grid, ignored);
    return status == 0 ? 0 : 1;
  });
  std::printf(
      "convert %d x %d float GeoTIFF (%.0f MB of samples) strip by strip: %.2f s, "
      "peak %.1f MB for the whole process (streamed: memory independent of the image), "
      "status %d\n",
      tiff_size, tiff_size, double(tiff_size) * tiff_size * 4 / 1.0e6, convert.seconds,
      convert.peak_megabytes, convert.status);
  std::error_code ignored;
  fs::remove(big_tiff(), ignored);
  return draw.status == 0 && convert.status == 0 ? 0 : 1;
}

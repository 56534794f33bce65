// A float GeoTIFF of 5000 x 5000 samples (100 MB, with no-data and NaN samples) converted
// to a Geosoft grid, beside a copy of the same file by `cp` in the same run (target: at
// most 2.0 times the copy). Both are whole processes on a file in the page cache, taken in
// turn five times; the medians are compared.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/byte_file.h"
#include "kestrel/images/geotiff_reader.h"
#include "support/timed_run.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrel;

// 5000 rows of 5000 four-byte samples are 100,000,000 bytes of data, with 2,740 header bytes
// before them.
constexpr std::int32_t tiff_size = 5000;
constexpr int rounds = 5;
constexpr double target_ratio = 2.0;

fs::path big_tiff() { return fs::temp_directory_path() / "ostrel_bench_geotiff.tif"; }
fs::path copied() { return fs::temp_directory_path() / "ostrel_bench_geotiff_copy.tif"; }
fs::path converted() { return fs::temp_directory_path() / "ostrel_bench_geotiff.grd"; }

// Each appends the value's bytes as they lie in memory.
void put16(std::string& s, std::uint16_t v) { s.append(reinterpret_cast<char*>(&v), 2); }
void put32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<char*>(&v), 4); }

// A little-endian float GeoTIFF, 16 rows a strip, no-data -9999 on every 97th sample and a
// NaN on every 1009th.
void make_tiff() {
  const std::uint32_t rows_per_strip = 16;
  const std::uint32_t strips = (tiff_size + rows_per_strip - 1) / rows_per_strip;
  const std::uint32_t entries = 12;
  // The layout, worked through: 313 strips (5000 rows over 16 a strip, rounded up); the directory
  // at byte 8 ends at 158, where three scale doubles start; the six tie doubles take 182 to 230,
  // the no-data text 230 to 236, the strip offsets 236 to 1488, the strip byte counts 1488 to
  // 2740, and the samples start at 2740.
  const std::uint32_t ifd = 8, after_ifd = ifd + 2 + 12 * entries + 4;
  const std::uint32_t scale_at = after_ifd, tie_at = scale_at + 24, nodata_at = tie_at + 48;
  const std::uint32_t offsets_at = nodata_at + 6;
  const std::uint32_t counts_at = offsets_at + 4 * strips, data_at = counts_at + 4 * strips;
  std::string head = "II";
  put16(head, 42);
  put32(head, ifd);
  put16(head, entries);
  // Each directory entry is 12 bytes: tag, type, count, and either the value itself or the offset
  // where the values lie.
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
  entry(42113, 2, 6, nodata_at);
  // A zero next-directory offset ends the directory chain, so the file holds one image.
  put32(head, 0);
  const double scale[3] = {10, 10, 0}, tie[6] = {0, 0, 0, 300000, 6000000, 0};
  head.append(reinterpret_cast<const char*>(scale), 24);
  head.append(reinterpret_cast<const char*>(tie), 48);
  // Six bytes: the five characters and the string's terminating zero, matching the count of 6 in
  // its entry.
  head.append("-9999", 6);
  // Strips lie back to back in row order, each full one 320,000 bytes, so strip 1 starts at
  // 322,740.
  for (std::uint32_t s = 0; s < strips; ++s)
    put32(head, data_at + s * rows_per_strip * tiff_size * 4);
  // The last strip holds 5000 - 312 * 16 = 8 rows, so its count is 160,000 bytes.
  for (std::uint32_t s = 0; s < strips; ++s)
    put32(head,
          std::min<std::uint32_t>(rows_per_strip, tiff_size - s * rows_per_strip) * tiff_size * 4);
  ostrel::ByteFile file(big_tiff(), ostrel::ByteFile::Mode::create);
  file.write(head.data(), head.size());
  std::vector<float> row(tiff_size);
  for (std::int32_t r = 0; r < tiff_size; ++r) {
    for (std::int32_t c = 0; c < tiff_size; ++c) {
      const std::int64_t i = std::int64_t(r) * tiff_size + c;
      // The NaN test comes first, so an index divisible by both 1009 and 97, such as 0, is NaN;
      // otherwise row 0 column 97 is -9999 and row 0 column 4 is 1.0.
      row[c] = i % 1009 == 0 ? std::nanf("") : i % 97 == 0 ? -9999.0f : float(c - r) * 0.25f;
    }
    file.write(row.data(), row.size() * 4);
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Index size/2 is the middle of an odd count: with the five rounds, the third smallest.
  return v[v.size() / 2];
}

}  // namespace

int main() {
  make_tiff();
  std::error_code ignored;
  std::vector<double> copy_seconds, convert_seconds;
  int status = 0;
  for (int round = 0; round < rounds; ++round) {
    // Each destination is removed first, so every round copies and converts into a new file.
    fs::remove(copied(), ignored);
    const bench::TimedRun copy =
        bench::timed_run("/bin/cp", {big_tiff().string(), copied().string()});
    fs::remove(converted(), ignored);
    const bench::TimedRun convert = bench::timed_child([] {
      return images::read_geotiff_tags(images::GeoTiffMode::data, big_tiff(), converted()).ok()
                 ? 0
                 : -1;
    });
    // Statuses are or-ed together, so a nonzero status in any round makes the exit status 1.
    status |= copy.status | convert.status;
    copy_seconds.push_back(copy.seconds);
    convert_seconds.push_back(convert.seconds);
  }
  const double copy = median(copy_seconds), convert = median(convert_seconds);
  std::printf(
      "convert %d x %d float GeoTIFF (%.0f MB) to a grid: %.3f s; cp of the same file: %.3f s; "
      "ratio %.2f (target %.1f), medians of %d rounds, status %d\n",
      tiff_size, tiff_size, double(fs::file_size(big_tiff())) / 1.0e6, convert, copy,
      convert / copy, target_ratio, rounds, status);
  fs::remove(copied(), ignored);
  fs::remove(converted(), ignored);
  fs::remove(big_tiff(), ignored);
  return status == 0 ? 0 : 1;
}

/*
 * Shared helpers for the gridding tests. Point records are written out as raw floats or parsed
 * from text, and scattered_points draws positions that a seeded mt19937 fixes. Grids are written
 * through GEOOUT and read back by read_grid into bottom-row-first order whatever the file's
 * orientation, and expect_same_grid and the tests compare them in that order. minc_status turns
 * either a MINC result or a MincFailure into one status code. InScratchFolder moves the working
 * directory into a scratch folder for the length of a test and back afterwards.
 */
#include "tests/gridding/gridding_test_support.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <random>

#include "fileio/byte_file.h"
#include "gridding/interval_search.h"

namespace ostrel::gridding::test_support {

// Each record's x, y and values are written as the in-memory bytes of their floats, four per
// number, with no count or separator. A reader must therefore know the record width, which here is
// set by values.size().
void write_points(const std::filesystem::path& path, const std::vector<PointRecord>& records) {
  std::string bytes;
  for (const PointRecord& r : records) {
    bytes.append(reinterpret_cast<const char*>(&r.x), 4);
    bytes.append(reinterpret_cast<const char*>(&r.y), 4);
    bytes.append(reinterpret_cast<const char*>(r.values.data()), r.values.size() * 4);
  }
  test::write_file(path, bytes);
}

// Lines are split at '\n' and parsed with from_chars, which skips no leading whitespace. Only
// blanks after a number are passed over, so a line that starts with a blank or ends in '\r' fails.
// Lines with fewer than three numbers, empty ones included, are dropped. On a failure the points
// read so far are returned.
std::vector<PointRecord> points_from_text(const std::filesystem::path& path) {
  std::vector<PointRecord> points;
  const std::string text = test::read_file(path);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::vector<float> numbers;
    const char* p = text.data() + at;
    const char* stop = text.data() + end;
    while (p < stop) {
      float value = 0;
      const auto [next, error] = std::from_chars(p, stop, value);
      if (error != std::errc{}) {
        ADD_FAILURE() << path << ": not a number at byte " << (p - text.data());
        return points;
      }
      numbers.push_back(value);
      p = next;
      while (p < stop && *p == ' ') ++p;
    }
    if (numbers.size() >= 3)
      points.push_back({numbers[0], numbers[1], {numbers.begin() + 2, numbers.end()}});
    at = end + 1;
  }
  return points;
}

std::vector<PointRecord> scattered_points(int count, float width, float height,
                                          const std::function<float(float, float)>& field,
                                          unsigned seed) {
  // mt19937's numbers are the same everywhere; the library's distributions are not, so
  // the top 24 bits are scaled here.
  std::mt19937 random(seed);
  // random() >> 8 keeps the top 24 bits of each draw, 0 to 16777215, and multiplies them by extent
  // / 2^24.
  const auto uniform = [&random](float extent) {
    return static_cast<float>(random() >> 8) * (extent / 16777216.0f);
  };
  std::vector<PointRecord> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    // x is drawn before y in every record, so a given seed always yields the same sequence of
    // points.
    const float x = uniform(width), y = uniform(height);
    points.push_back({x, y, {field(x, y)}});
  }
  return points;
}

void write_float_grid(const std::string& name, std::int32_t nc, std::int32_t nr,
                      const std::vector<float>& values, float x0, float y0, float del,
                      std::int32_t idir) {
  GeooutRequest request;
  request.g = values.data();
  request.outfil = name;
  request.nc = nc;
  request.nr = nr;
  request.xo = x0;
  request.yo = y0;
  request.delx = request.dely = del;
  request.idir = idir;
  GEOOUT(request);
}

// Stored row k goes to lattice row k when orientation is 1, and to rows - 1 - k for any other
// value, so the result is always bottom row first. Each row is columns × 4 bytes, read at
// grid_row_offset.
GridFile read_grid(const std::filesystem::path& path) {
  ByteFile file(path, ByteFile::Mode::read);
  GridFile grid;
  grid.header = read_grid_header(file);
  const auto columns = static_cast<std::size_t>(grid.header.columns);
  const auto rows = static_cast<std::size_t>(grid.header.rows);
  grid.values.resize(columns * rows);
  for (std::size_t k = 0; k < rows; ++k) {
    const std::size_t lattice_row = grid.header.orientation == 1 ? k : rows - 1 - k;
    file.read_at(
        grid_row_offset(static_cast<std::int64_t>(k), static_cast<std::int64_t>(columns) * 4),
        grid.values.data() + lattice_row * columns, columns * 4);
  }
  return grid;
}

void expect_same_grid(const std::filesystem::path& got, const std::filesystem::path& expected) {
  const GridFile a = read_grid(got), b = read_grid(expected);
  const GridHeader &ha = a.header, &hb = b.header;
  EXPECT_EQ(ha.columns, hb.columns) << got;
  EXPECT_EQ(ha.rows, hb.rows) << got;
  EXPECT_EQ(ha.orientation, hb.orientation) << got;
  EXPECT_EQ(ha.column_spacing, hb.column_spacing) << got;
  EXPECT_EQ(ha.row_spacing, hb.row_spacing) << got;
  EXPECT_EQ(ha.x0, hb.x0) << got;
  EXPECT_EQ(ha.y0, hb.y0) << got;
  EXPECT_EQ(ha.minimum, hb.minimum) << got;
  EXPECT_EQ(ha.maximum, hb.maximum) << got;
  // A size mismatch is already reported by the count checks above. Walking the nodes of grids of
  // different sizes would index past the end of the smaller one.
  if (a.values.size() != b.values.size()) return;
  int shown = 0, differing = 0;
  for (std::size_t k = 0; k < a.values.size(); ++k) {
    // memcmp compares bits, so a NaN matches an identical NaN, while 0 and -0 count as different.
    if (std::memcmp(&a.values[k], &b.values[k], sizeof(float)) == 0) continue;
    ++differing;
    // Only the first five differing nodes are reported, as column k % columns and row k / columns
    // counted from the bottom.
    if (shown++ < 5)
      ADD_FAILURE() << got << ": node " << k % ha.columns << ", " << k / ha.columns << " holds "
                    << a.values[k] << ", expected " << b.values[k] << " (difference "
                    << a.values[k] - b.values[k] << ")";
  }
  EXPECT_EQ(differing, 0) << got << ": nodes that differ from " << expected;
  // The raw header bytes are compared last, which catches any header difference the field checks
  // above miss.
  EXPECT_EQ(test::read_file(got).substr(0, grid_header_bytes),
            test::read_file(expected).substr(0, grid_header_bytes))
      << got << ": header bytes";
}

std::int32_t minc_status(const MincRequest& request, float& datmin, float& datmax,
                         std::int32_t iterations, const GriddingProfile& profile) {
  // The iteration count is set on a copy of the request, and every call starts from a solver
  // counter of 0.
  MincRequest with_iterations = request;
  with_iterations.iterations = iterations;
  std::int32_t solver_counter = 0;
  try {
    const MincResult result = MINC(with_iterations, solver_counter, profile);
    datmin = result.range.minimum;
    datmax = result.range.maximum;
    // datmin and datmax are written only on success; on a MincFailure they keep whatever the
    // caller passed in.
    return result.mask_row_unread ? 1 : 0;
  } catch (const MincFailure& failure) {
    return failure.code();
  }
}

std::vector<std::string> scratch_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Only the folder's own entries are listed, not those of its subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] == '~') names.push_back(name);
  }
  return names;
}

void InScratchFolder::SetUp() {
  // The previous directory is saved before the switch so that TearDown can restore it.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
}

void InScratchFolder::TearDown() { std::filesystem::current_path(previous_); }

}  // namespace ostrel::gridding::test_support

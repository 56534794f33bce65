#include "tests/gridding/gridding_test_support.h"

#include <cstring>
#include <random>

#include "gridding/byte_file.h"
#include "gridding/interval_search.h"

namespace ostrel::gridding::test_support {

void write_points(const std::filesystem::path& path, const std::vector<PointRecord>& records) {
  std::string bytes;
  for (const PointRecord& r : records) {
    bytes.append(reinterpret_cast<const char*>(&r.x), 4);
    bytes.append(reinterpret_cast<const char*>(&r.y), 4);
    bytes.append(reinterpret_cast<const char*>(r.values.data()), r.values.size() * 4);
  }
  test::write_file(path, bytes);
}

std::vector<PointRecord> scattered_points(int count, float width, float height,
                                          const std::function<float(float, float)>& field,
                                          unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> along_x(0.0f, width), along_y(0.0f, height);
  std::vector<PointRecord> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    const float x = along_x(random), y = along_y(random);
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

std::vector<std::string> scratch_files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] == '~') names.push_back(name);
  }
  return names;
}

void InScratchFolder::SetUp() {
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  reset_interval_memory();
}

void InScratchFolder::TearDown() { std::filesystem::current_path(previous_); }

}  // namespace ostrel::gridding::test_support

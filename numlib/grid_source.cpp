/*
 * Decides how a grid file is read. open_grid_source tries the Geosoft header reader first; when
 * that throws, it refuses point-list names as NotAGrid and otherwise hands the path to
 * open_gdal_grid. A Geosoft grid becomes a GeosoftGrid, which keeps the open file and turns each
 * row request into one or more positioned reads. Stored values become floats through the header's
 * scale and offset, and empty markers become -1.0E32. Rotated grids and spacings that are not
 * positive are refused only after the header has been read.
 */
#include "numlib/grid_source.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/path_text.h"
#include "common/text_helpers.h"
#include "fileio/byte_file.h"

namespace ostrel::numlib {

namespace fs = std::filesystem;
using gridding::GridHeader;

namespace {

constexpr float null_node = -1.0e32f;

// Point lists are never grids. GDAL is not asked about them: it would only find them lists
// of points, refused anyway, and loading it for the question costs more than most runs.
bool is_point_list_name(const fs::path& path) {
  // The extension is compared without regard to case, so "DATA.xyz" and "data.XYZ" both count as
  // point lists.
  const std::string extension = file_extension(path.string());
  for (const char* list : {"CSV", "XYZ", "OBS"})
    if (equal_case_blind(extension, list)) return true;
  return false;
}

class GeosoftGrid final : public GridSource {
 public:
  GeosoftGrid(ByteFile file, const GridHeader& header) : file_(std::move(file)) {
    header_ = header;
    // A scale of 0 is taken as 1. plain_ marks scale 1 with offset 0, so value() can return float
    // nodes unchanged.
    scale_ = header.value_scale == 0.0 ? 1.0 : header.value_scale;
    plain_ = scale_ == 1.0 && header.value_offset == 0.0;
  }
  std::int32_t type() const override { return geosoft_grid_type; }

  void read_row(std::int32_t row, std::int32_t first, std::int32_t count, std::int32_t step,
                float* out) override {
    const GridHeader& h = header_;
    const std::int64_t es = h.element_size;
    // Orientation 1 stores the south row first; otherwise rows are reversed, so with 10 rows, row
    // 0 is stored row 9.
    const std::int32_t stored = h.orientation == 1 ? row : h.rows - 1 - row;
    const std::int64_t start =
        gridding::grid_row_offset(stored, std::int64_t(h.columns) * es) + first * es;
    // A thinned row is read as one span while the kept nodes lie close together.
    const std::int64_t span = (std::int64_t(count - 1) * step + 1) * es;
    // Contiguous float nodes are read straight into out and then converted in place.
    if (step == 1 && es == 4) {
      file_.read_at(start, out, static_cast<std::size_t>(count) * 4);
      for (std::int32_t c = 0; c < count; ++c) out[c] = value(out[c]);
      return;
    }
    // Nodes up to 256 bytes apart are read as one span into buffer_ and picked out. With 4-byte
    // nodes, step 64 still qualifies, while step 65 falls back to one read per node.
    if (std::int64_t(step) * es <= 256) {
      buffer_.resize(static_cast<std::size_t>(span));
      file_.read_at(start, buffer_.data(), buffer_.size());
      for (std::int32_t c = 0; c < count; ++c) out[c] = node(buffer_.data() + c * step * es);
      return;
    }
    unsigned char one[4];
    for (std::int32_t c = 0; c < count; ++c) {
      file_.read_at(start + std::int64_t(c) * step * es, one, static_cast<std::size_t>(es));
      out[c] = node(one);
    }
  }

 private:
  float value(float v) const {
    // Non-finite values and values at or below the file's empty limit both become the null node
    // before any scaling.
    if (!std::isfinite(v) || v <= gridding::empty_node_limit) return null_node;
    return plain_ ? v : static_cast<float>(v / scale_ + header_.value_offset);
  }
  float node(const unsigned char* at) const {
    if (header_.element_size == 2) {
      std::int16_t v;
      std::memcpy(&v, at, 2);
      // The 16-bit dummy value marks an empty node; other integers are divided by the scale and
      // shifted by the offset.
      return v == gridding::grid_dummy_int16
                 ? null_node
                 : static_cast<float>(v / scale_ + header_.value_offset);
    }
    float v;
    std::memcpy(&v, at, 4);
    return value(v);
  }

  ByteFile file_;
  std::vector<unsigned char> buffer_;
  double scale_ = 1.0;
  bool plain_ = true;
};

}  // namespace

std::unique_ptr<GridSource> open_grid_source(const fs::path& path) {
  std::unique_ptr<GridSource> grid;
  {
    ByteFile file(path, ByteFile::Mode::read);
    GridHeader header;
    bool geosoft = true;
    try {
      header = gridding::read_grid_header(file);
    } catch (const std::exception&) {
      geosoft = false;  // not a Geosoft grid: GDAL may know it
    }
    if (geosoft) grid = std::make_unique<GeosoftGrid>(std::move(file), header);
  }
  // Checked only after the Geosoft reader has failed, so a Geosoft grid named ".xyz" is still
  // read.
  if (!grid && is_point_list_name(path))
    throw NotAGrid(
        "cannot read the grid '" + path.string() + "': a list of points is not read as a grid",
        path);
  if (!grid) return open_gdal_grid(path);
  const GridHeader& h = grid->header();
  const std::string lead = "cannot read the grid '" + path.string() + "': ";
  // These checks apply only to Geosoft grids; the GDAL path returns before them.
  if (h.rotation != 0.0) throw Failure(lead + "rotated grids are not read", path);
  if (!(h.column_spacing > 0.0) || !(h.row_spacing > 0.0))
    throw Failure(lead + "grid cell sizes must be positive", path);
  return grid;
}

}  // namespace ostrel::numlib

// Resampling a grid file onto a lattice that may be rotated, shifted and scaled
// relative to the source, by bilinear interpolation in the source cell that each
// output node falls in. Float (ES 4) and 16-bit (ES 2) grids are handled; the output
// has the element size of the source.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"

namespace ostrel::gridding {

// Returns node (is, it) of a source grid, counted from 0 at the lower-left node, as a
// float; the 16-bit dummy becomes the float dummy. The grid is read from `zr` or
// `zi2` when `in_memory`, else from the open file.
float GETROTVALUE(std::int32_t is, std::int32_t it, std::int32_t ies, std::int32_t kxin,
                  bool in_memory, ByteFile* grid, std::int32_t nci, std::int32_t nri,
                  const float* zr, const std::int16_t* zi2);

// A source grid opened for resampling: held in memory when it can be, else read value by
// value from the file.
class ResamplingSource {
 public:
  // Opens the source of `nci` x `nri` nodes, spaced `delxi`, `delyi` from the lower-left
  // node (`xi`, `yi`), and takes its element size and row order from its header. Throws
  // FileError when it cannot be read or has fewer than 2 columns or rows.
  ResamplingSource(const std::filesystem::path& path, float xi, float yi, float delxi, float delyi,
                   std::int32_t nci, std::int32_t nri);
  // Returns the element size, 4 (float32) or 2 (int16).
  std::int32_t element_size() const { return es_; }
  // Returns the value at (s, t) in source units: the bilinear value in the cell that the
  // point falls in, extrapolated up to one cell beyond the last column and row and to the
  // left of and below the first, with at most one empty corner repaired from the parallel
  // edge; -1.0E32 where no value can be made.
  float value_at(float s, float t);

 private:
  float node(std::int32_t is, std::int32_t it);

  ByteFile file_;
  std::int32_t es_ = 4, kx_ = 1;
  float xi_, yi_, delxi_, delyi_;
  std::int32_t nci_, nri_;
  bool in_memory_ = true;
  std::vector<float> zr_;
  std::vector<std::int16_t> zi2_;
};

// An output grid written row by row, each row at the place its row order gives it,
// pausing after each row. The file is removed again unless keep() is called.
class ResampledOutput {
 public:
  // Creates the file and writes its header: `nco` x `nro` nodes of `element_size` bytes,
  // KX from `idir`, ZMIN and ZMAX from `range`.
  ResampledOutput(std::string_view outfil, std::int32_t element_size, std::int32_t nco,
                  std::int32_t nro, float delxo, float delyo, double xo, double yo,
                  std::int32_t idir, GridRange range, std::int32_t row_pause_ms);
  // Writes lattice row j (1 = bottom) from float values; 16-bit output is clipped to
  // -32767..32766 and truncated.
  void write_row(std::int32_t j, std::span<const float> row);
  // Rewrites ZMIN and ZMAX.
  void write_range(GridRange range);
  void keep() { file_.keep(); }

 private:
  NewFile file_;
  std::int32_t es_, nco_, nro_, idir_, row_pause_ms_;
  std::vector<std::int16_t> row16_;
};

struct GeorotRequest {
  std::filesystem::path infile;                // source grid
  std::string_view outfil;                     // output-name argument
  float delxi = 1, delyi = 1, xi = 0, yi = 0;  // source spacing and lower-left node
  std::int32_t nci = 0, nri = 0;               // source columns and rows
  float delxo = 1, delyo = 1, xo = 0, yo = 0;  // output spacing and lower-left node
  double frame_x = 0, frame_y = 0;             // the position every coordinate is measured from
  std::int32_t nco = 0, nro = 0;               // output columns and rows
  float rotang = 0;                            // degrees, counter-clockwise
  float xornew = 0, yornew = 0;                // rotation centre in the output frame
  float xorold = 0, yorold = 0;                // the same point in the source frame
  float xscale = 1, yscale = 1;                // divisors from output to source units
  std::int32_t idir = 1;                       // 1 bottom row first in the output
  GridRange header_range;                      // ZMIN and ZMAX written into the header
  bool measure_range = false;                  // write and return the range of the output instead
  std::int32_t row_pause_ms = 10;              // pause after each output row
  float* zout = nullptr;  // when set, receives the last computed row (NCO values)
};

// Resamples the source into a new grid file and returns the range in its header. A
// failed file call removes the partial output and throws FileError.
GridRange GEOROT(const GeorotRequest& request);

// The angle in radians, worked in single precision in this order: degrees times pi, then
// divided by 180 (a constant pi / 180 rounds differently).
float resampling_radians(float degrees);

// The steps every build's GEOROT shares around its resampling: a finished row is written,
// its data widening [low, high] when the request measures the range; the finished grid gets
// the measured range (or keeps the header's), is kept and hands its last row to ZOUT.
void write_resampled_row(ResampledOutput& output, const GeorotRequest& rq, std::int32_t j,
                         std::span<const float> row, float& low, float& high);
GridRange finish_resampled_grid(ResampledOutput& output, const GeorotRequest& rq, float low,
                                float high, std::span<const float> last_row);

// The walk every build's GEOROT shares: each output node is turned about the rotation
// centre into its source point (s, t), `value_at(s, t)` gives its value, and the rows are
// written and the grid finished as above. `row` holds NCO values. Returns the range in the
// header.
template <typename ValueAt>
GridRange resample_rotated(ResampledOutput& output, const GeorotRequest& rq,
                           std::vector<float>& row, ValueAt value_at) {
  const float angle = resampling_radians(rq.rotang);
  const float sine = std::sin(angle), cosine = std::cos(angle);
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (std::int32_t j = 1; j <= rq.nro; ++j) {
    const float y = static_cast<float>(j - 1) * rq.delyo + rq.yo;
    for (std::int32_t i = 1; i <= rq.nco; ++i) {
      const float x = static_cast<float>(i - 1) * rq.delxo + rq.xo;
      const float s = ((x - rq.xornew) * cosine - (y - rq.yornew) * sine) / rq.xscale + rq.xorold;
      const float t = ((x - rq.xornew) * sine + (y - rq.yornew) * cosine) / rq.yscale + rq.yorold;
      row[static_cast<std::size_t>(i - 1)] = value_at(s, t);
    }
    write_resampled_row(output, rq, j, row, low, high);
  }
  return finish_resampled_grid(output, rq, low, high, row);
}

}  // namespace ostrel::gridding

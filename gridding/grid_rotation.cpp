/*
 * Resamples a source grid onto a new lattice. ResamplingSource loads the source, or falls back to
 * reading single nodes from the file, and turns a point in source units into a bilinear value;
 * ResampledOutput writes each finished row at its stored position. GEOROT joins the two through
 * resample_rotated, making its checks before the output file exists; once it exists, the output is
 * removed unless finish_resampled_grid reaches keep().
 */
#include "gridding/grid_rotation.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace ostrel::gridding {

namespace {

constexpr float pi_for_resampling = 3.141593f;

// The corners of the source cell used for one output node, with empty edges repaired.
struct Cell {
  // Corners are named by column, then row: z11 lower left, z21 lower right, z12 upper left, z22
  // upper right.
  float z11, z21, z12, z22;
};

bool usable(float z) { return z > empty_corner_limit; }

// Replaces at most one empty corner from the parallel edge; false when the cell
// cannot be repaired.
bool repair_corner(Cell& c) {
  const bool d1 = usable(c.z21) && usable(c.z11);  // bottom edge
  const bool d2 = usable(c.z22) && usable(c.z12);  // top edge
  const bool d3 = usable(c.z12) && usable(c.z11);  // left edge
  const bool d4 = usable(c.z22) && usable(c.z21);  // right edge
  if (d1 && d2) return true;
  if (d1) {
    if (d3) {
      // Whole bottom and left edges leave z22 as the empty corner, and it gets the left edge's
      // rise: z11 10, z21 14, z12 13 give z22 17.
      c.z22 = c.z21 + (c.z12 - c.z11);
      return true;
    }
    if (d4) {
      c.z12 = c.z11 + (c.z22 - c.z21);
      return true;
    }
    return false;
  }
  if (d2) {
    if (d3) {
      c.z21 = c.z22 - (c.z12 - c.z11);
      return true;
    }
    if (d4) {
      c.z11 = c.z12 - (c.z22 - c.z21);
      return true;
    }
  }
  // Reached when two or more corners are empty: one on each horizontal edge, or both on one.
  return false;
}

std::int16_t to_int16(float value) {
  if (value < -32767.0f) return -32767;
  if (value > 32766.0f) return 32766;
  // Clipping first keeps the cast in range, and the cast truncates toward zero: 12.9 gives 12,
  // -5.7 gives -5, and the float dummy gives -32767, the 16-bit dummy.
  return static_cast<std::int16_t>(value);
}

// Refuses an output lattice whose file size does not fit in 64 bits.
void check_output_size(std::string_view outfil, std::int32_t columns, std::int32_t rows,
                       std::int32_t element_size) {
  if (grid_file_bytes(columns, rows, element_size) < 0)
    throw FileError("write a grid of that many nodes to", output_grid_name(outfil), EFBIG);
}

// Returns a row buffer of the output lattice; a row that memory cannot hold is a FileError
// as every other failure of the resamplers.
std::vector<float> output_row(std::string_view outfil, std::int32_t columns) {
  // Any allocation failure is rethrown as FileError with ENOMEM, so callers catch a single error
  // type.
  try {
    return std::vector<float>(static_cast<std::size_t>(columns));
  } catch (const std::exception&) {
    throw FileError("hold a row of", output_grid_name(outfil), ENOMEM);
  }
}

}  // namespace

float GETROTVALUE(std::int32_t is, std::int32_t it, std::int32_t ies, std::int32_t kxin,
                  bool in_memory, ByteFile* grid, std::int32_t nci, std::int32_t nri,
                  const float* zr, const std::int16_t* zi2) {
  // Stored row of lattice row it: with KX -2 and 5 rows, the bottom row (it 0) is stored last, at
  // 4.
  const std::int64_t row = kxin == 1 ? it : nri - 1 - it;
  const std::int64_t index = row * nci + is;
  if (ies == 2) {
    std::int16_t value;
    if (in_memory)
      value = zi2[index];
    else
      grid->read_at(grid_header_bytes + index * 2, &value, 2);
    return value == grid_dummy_int16 ? grid_dummy : static_cast<float>(value);
  }
  if (in_memory) return zr[index];
  float value;
  grid->read_at(grid_header_bytes + index * 4, &value, 4);
  return value;
}

ResamplingSource::ResamplingSource(const std::filesystem::path& path, float xi, float yi,
                                   float delxi, float delyi, std::int32_t nci, std::int32_t nri)
    : file_(path, ByteFile::Mode::read),
      xi_(xi),
      yi_(yi),
      delxi_(delxi),
      delyi_(delyi),
      nci_(nci),
      nri_(nri) {
  std::int16_t element_size_word;
  // ES is read as a 16-bit word at byte 0 and KX as the 32-bit word at byte 16; any ES but 2 is
  // taken as 4.
  file_.read_at(0, &element_size_word, 2);
  file_.read_at(16, &kx_, 4);
  es_ = element_size_word == 2 ? 2 : 4;
  // The counts come from the caller, not the header; the size check below makes the file hold that
  // many nodes, which also keeps every later single-node read inside it.
  if (nci < 2 || nri < 2)
    throw FileError("resample a grid of fewer than 2 columns or rows from", path, EINVAL);
  const std::int64_t needed = grid_file_bytes(nci, nri, es_);
  if (needed < 0 || file_.size() < needed) throw FileError("find every row of", path, 0);
  const std::int64_t nodes = std::int64_t{nci} * nri;
  try {
    if (es_ == 4) {
      zr_.resize(static_cast<std::size_t>(nodes));
      file_.read_at(grid_header_bytes, zr_.data(), zr_.size() * 4);
    } else {
      zi2_.resize(static_cast<std::size_t>(nodes));
      file_.read_at(grid_header_bytes, zi2_.data(), zi2_.size() * 2);
    }
  } catch (const std::bad_alloc&) {
    // When memory cannot hold the grid, each node is read from the file as value_at needs it.
    in_memory_ = false;
  }
}

float ResamplingSource::node(std::int32_t is, std::int32_t it) {
  return GETROTVALUE(is, it, es_, kx_, in_memory_, &file_, nci_, nri_, zr_.data(), zi2_.data());
}

float ResamplingSource::value_at(float s, float t) {
  // u and v are fractional node indices; the range test is negated, so a NaN in either also gives
  // the dummy.
  const float u = (s - xi_) / delxi_;
  const float v = (t - yi_) / delyi_;
  // Truncation toward zero: up to one cell before the source still gives index 0.
  if (!(u > -1.0f && u < static_cast<float>(nci_) && v > -1.0f && v < static_cast<float>(nri_)))
    return grid_dummy;
  std::int32_t is = static_cast<std::int32_t>(u), it = static_cast<std::int32_t>(v);
  float ds = u - static_cast<float>(is), dt = v - static_cast<float>(it);
  const float base = node(is, it);
  if (base <= empty_node_limit) return base;
  if (is == nci_ - 1) {  // on the last column: the cell to the left
    // Taking the cell on the left makes ds run from 1 to 2, which extrapolates: with nci 4, u 3.4
    // gives is 2 and ds 1.4.
    --is;
    ds += 1.0f;
  }
  if (it == nri_ - 1) {  // on the last row: the cell below
    --it;
    dt += 1.0f;
  }
  Cell c{node(is, it), node(is + 1, it), node(is, it + 1), node(is + 1, it + 1)};
  if (!repair_corner(c)) return grid_dummy;
  const float bottom = ds * c.z21 + (1.0f - ds) * c.z11;
  const float top = ds * c.z22 + (1.0f - ds) * c.z12;
  return dt * top + (1.0f - dt) * bottom;
}

ResampledOutput::ResampledOutput(std::string_view outfil, std::int32_t element_size,
                                 std::int32_t nco, std::int32_t nro, float delxo, float delyo,
                                 double xo, double yo, std::int32_t idir, GridRange range,
                                 std::int32_t row_pause_ms)
    : file_(output_grid_name(outfil)),
      es_(element_size),
      nco_(nco),
      nro_(nro),
      idir_(idir),
      row_pause_ms_(row_pause_ms),
      row16_(element_size == 2 ? static_cast<std::size_t>(nco) : 0) {
  GridHeader header = grid_header_for(nco, nro, idir, delxo, delyo, xo, yo, range);
  header.element_size = es_;
  header.element_kind = es_ == 4 ? 2 : 1;
  write_grid_header(file_.file(), header);
}

void ResampledOutput::write_row(std::int32_t j, std::span<const float> row) {
  // With idir other than 1 and 5 rows, j 1 (the bottom row) goes to stored row 4, the last.
  const std::int64_t stored = idir_ == 1 ? j - 1 : nro_ - j;
  const std::int64_t row_bytes = std::int64_t{nco_} * es_;
  // `row` must hold at least NCO values, because both branches read that many.
  if (es_ == 4) {
    file_.file().write_at(grid_row_offset(stored, row_bytes), row.data(), row_bytes);
  } else {
    for (std::size_t k = 0; k < row16_.size(); ++k) row16_[k] = to_int16(row[k]);
    file_.file().write_at(grid_row_offset(stored, row_bytes), row16_.data(), row_bytes);
  }
  if (row_pause_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(row_pause_ms_));
}

void ResampledOutput::write_range(GridRange range) {
  const float values[2] = {range.minimum, range.maximum};
  // The two floats at byte 160 are overwritten in place; the rows and the rest of the header stay
  // as they are.
  file_.file().write_at(160, values, sizeof values);
}

GridRange GEOROT(const GeorotRequest& rq) {
  ResamplingSource source(rq.infile, rq.xi, rq.yi, rq.delxi, rq.delyi, rq.nci, rq.nri);
  if (rq.nco < 1 || rq.nro < 1)
    throw FileError("resample onto a lattice without nodes from", rq.infile, EINVAL);
  check_output_size(rq.outfil, rq.nco, rq.nro, source.element_size());
  std::vector<float> row = output_row(rq.outfil, rq.nco);
  // The header gets the 64-bit framed origin, while the walk keeps using the 32-bit local
  // coordinates.
  ResampledOutput output(rq.outfil, source.element_size(), rq.nco, rq.nro, rq.delxo, rq.delyo,
                         framed(rq.xo, rq.frame_x), framed(rq.yo, rq.frame_y), rq.idir,
                         rq.header_range, rq.row_pause_ms);
  return resample_rotated(output, rq, row, [&](float s, float t) { return source.value_at(s, t); });
}

float resampling_radians(float degrees) { return degrees * pi_for_resampling / 180.0f; }

void write_resampled_row(ResampledOutput& output, const GeorotRequest& rq, std::int32_t j,
                         std::span<const float> row, float& low, float& high) {
  if (rq.measure_range)
    for (const float value : row)
      if (value > empty_corner_limit && std::isfinite(value)) {
        if (value < low) low = value;
        if (value > high) high = value;
      }
  output.write_row(j, row);
}

GridRange finish_resampled_grid(ResampledOutput& output, const GeorotRequest& rq, float low,
                                float high, std::span<const float> last_row) {
  GridRange range = rq.header_range;
  if (rq.measure_range) {
    // low <= high holds only once a value was counted; otherwise the start values of GEOOUT are
    // written.
    range = low <= high ? GridRange{low, high} : empty_grid_range;
    output.write_range(range);
  }
  output.keep();
  // The copy comes after keep(), and zout must have room for NCO floats, the length of the last
  // row.
  if (rq.zout != nullptr) std::memcpy(rq.zout, last_row.data(), last_row.size() * 4);
  return range;
}

}  // namespace ostrel::gridding

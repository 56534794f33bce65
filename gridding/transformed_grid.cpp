/*
 * Writes transformed grid rows: each node takes its value from the matching row of the headerless
 * rows file, unless an empty source node is kept, optionally plus a plane, while the range of
 * usable values is tracked. A new grid gets its header first and its range patched in after the
 * rows; appending starts at the file's end.
 */
#include "gridding/transformed_grid.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "gridding/number_text.h"

namespace ostrel::gridding {

namespace {

// The name ends at the first NUL, else at the first blank, else with the text: "out.grd  " gives
// "out.grd".
std::string trsout_name(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return std::string(text.substr(0, nul != std::string_view::npos ? nul : text.find(' ')));
}

}  // namespace

TrsoutResult TRSOUT(const TrsoutRequest& rq) {
  // Each row needs ioff + ne values in the buffers: ioff 2 and ne 5 need an nbuf of at least 7.
  if (rq.ne < 1 || rq.nv < 0 || rq.ioff < 0 || rq.joff < 0 || rq.nbuf < rq.ioff + rq.ne)
    throw FileError("write rows that do not fit their buffers to", trsout_name(rq.outfil), EINVAL);
  const std::filesystem::path name = trsout_name(rq.outfil);
  const bool created = rq.imode == 0 || !std::filesystem::exists(name);
  NewFile output(name, created ? ByteFile::Mode::create : ByteFile::Mode::read_write, created);
  ByteFile& out = output.file();
  if (rq.imode == 0) {
    GridHeader header =
        grid_header_for(rq.ne, rq.nv, rq.idir, rq.delx, rq.dely, rq.x0, rq.y0, {rq.dval, rq.dval});
    header.median = header.mean = rq.dval;
    header.variance = rq.dval;
    write_grid_header(out, header);
  } else {
    out.seek(out.size());
  }

  const bool add_plane = rq.itrend == 1 && rq.itype != never_add_plane;
  // Infinite starts let the first usable value set both ends; with none, low stays above high and
  // the range is empty.
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  std::vector<float> r1(static_cast<std::size_t>(rq.ioff + rq.ne));
  std::vector<float> r2(static_cast<std::size_t>(rq.nbuf));
  rq.source->seek(grid_header_bytes);
  for (std::int32_t j = 1; j <= rq.nv; ++j) {
    rq.source->read(r1.data() + rq.ioff, static_cast<std::size_t>(rq.ne) * 4);
    // Row j lies at byte (joff + j - 1) * nbuf * 4, computed in 64 bits: joff 3, j 1 and nbuf 10
    // give byte 120.
    rq.rows->read_at(std::int64_t{rq.joff + j - 1} * rq.nbuf * 4, r2.data(), r2.size() * 4);
    for (std::int32_t i = 1; i <= rq.ne; ++i) {
      float& value = r1[static_cast<std::size_t>(rq.ioff + i - 1)];
      if (rq.ikeep < 0 && value <= empty_corner_limit) continue;
      value = r2[static_cast<std::size_t>(rq.ioff + i - 1)];
      if (add_plane)
        value = value + (rq.a0 + rq.ax * static_cast<float>(i - 1) * rq.delx +
                         rq.ay * static_cast<float>(j - 1) * rq.dely);
      if (value > empty_corner_limit && std::isfinite(value)) {
        if (value < low) low = value;
        if (value > high) high = value;
      }
    }
    out.write(r1.data() + rq.ioff, static_cast<std::size_t>(rq.ne) * 4);
  }

  TrsoutResult result;
  result.range = low <= high ? GridRange{low, high} : empty_grid_range;
  if (rq.imode == 0) {
    const float values[2] = {result.range.minimum, result.range.maximum};
    out.write_at(160, values, sizeof values);
    result.range_line = "Transformed range : " + REAL2CHAR(result.range.minimum, 14, 4) + "   " +
                        REAL2CHAR(result.range.maximum, 14, 4).substr(0, 12) + "\r\n";
  }
  output.keep();
  return result;
}

}  // namespace ostrel::gridding

/*
 * Computes the surface height above each output column once, from the profile spline, then fills
 * each output row by sampling the source at every node's y less its column's height. Rows go
 * through the rotation resampler's source and output classes. Heights depend only on x, so every
 * row reuses the same table.
 */
#include "gridding/grid_drape.h"

#include <cerrno>
#include <vector>

#include "gridding/cubic_spline.h"
#include "gridding/grid_rotation.h"

namespace ostrel::gridding {

namespace {

// Returns the surface height above each output column, from the spline through the
// profile.
std::vector<float> surface_heights(const GeodrapeRequest& rq) {
  if (rq.xp.size() != rq.zp.size())
    throw Failure("the profile needs as many heights as x positions");
  const std::vector<double> knots(rq.xp.begin(), rq.xp.end());
  std::vector<double> table(4 * knots.size(), 0.0);
  for (std::size_t i = 0; i < knots.size(); ++i) table[4 * i] = rq.zp[i];
  CUBSPL(knots, table, 0, 0);
  std::vector<float> heights(static_cast<std::size_t>(rq.nco));
  IntervalMemory memory;
  for (std::int32_t i = 1; i <= rq.nco; ++i) {
    const double x =
        static_cast<double>(i - 1) * static_cast<double>(rq.delxo) + static_cast<double>(rq.xo);
    heights[static_cast<std::size_t>(i - 1)] = static_cast<float>(CUBVAL(knots, table, x, memory));
  }
  return heights;
}

}  // namespace

void GEODRAPE(const GeodrapeRequest& rq) {
  if (rq.nco < 1 || rq.nro < 1)
    throw FileError("drape onto a lattice without nodes from", rq.infile, EINVAL);
  // The heights are worked out before either file is opened, so a bad profile throws before any
  // output exists.
  const std::vector<float> heights = surface_heights(rq);
  ResamplingSource source(rq.infile, rq.xi, rq.yi, rq.delxi, rq.delyi, rq.nci, rq.nri);
  ResampledOutput output(rq.outfil, source.element_size(), rq.nco, rq.nro, rq.delxo, rq.delyo,
                         rq.xo, rq.yo, rq.idir, rq.header_range, rq.row_pause_ms);
  std::vector<float> row(static_cast<std::size_t>(rq.nco));
  for (std::int32_t j = 1; j <= rq.nro; ++j) {
    const float y = static_cast<float>(j - 1) * rq.delyo + rq.yo;
    for (std::int32_t i = 1; i <= rq.nco; ++i) {
      // A node at y 130 over a surface height of 100 at its x is sampled from the source at t 30.
      const float x = static_cast<float>(i - 1) * rq.delxo + rq.xo;
      row[static_cast<std::size_t>(i - 1)] =
          source.value_at(x, y - heights[static_cast<std::size_t>(i - 1)]);
    }
    output.write_row(j, row);
  }
  // Without keep() the output is removed again, so a throw in any row leaves no file.
  output.keep();
}

}  // namespace ostrel::gridding

#include "gridding/older_grid_rotation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ostrel::gridding::older {

namespace {

constexpr float pi_for_resampling = 3.141593f;

bool usable(float z) { return z > empty_corner_limit; }

}  // namespace

GridRange GEOROT(const GeorotRequest& rq) {
  const float angle = rq.rotang * pi_for_resampling / 180.0f;
  const float sine = std::sin(angle), cosine = std::cos(angle);

  ByteFile source(rq.infile, ByteFile::Mode::read);
  std::int32_t kx;
  source.read_at(16, &kx, 4);
  if (rq.nci < 1 || rq.nri < 1 || rq.nco < 1 || rq.nro < 1)
    throw FileError("resample a lattice without nodes from", rq.infile, EINVAL);
  if (source.size() < grid_header_bytes + std::int64_t{rq.nci} * rq.nri * 4)
    throw FileError("find every row of", rq.infile, 0);
  const auto node = [&](std::int32_t is, std::int32_t it) {
    return GETROTVALUE(is, it, 4, kx, false, &source, rq.nci, rq.nri, nullptr, nullptr);
  };

  ResampledOutput output(rq.outfil, 4, rq.nco, rq.nro, rq.delxo, rq.delyo, rq.xo, rq.yo, rq.idir,
                         rq.header_range, 0);
  std::vector<float> row(static_cast<std::size_t>(rq.nco));
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (std::int32_t j = 1; j <= rq.nro; ++j) {
    const float y = static_cast<float>(j - 1) * rq.delyo + rq.yo;
    for (std::int32_t i = 1; i <= rq.nco; ++i) {
      const float x = static_cast<float>(i - 1) * rq.delxo + rq.xo;
      const float s = ((x - rq.xornew) * cosine - (y - rq.yornew) * sine) / rq.xscale + rq.xorold;
      const float t = ((x - rq.xornew) * sine + (y - rq.yornew) * cosine) / rq.yscale + rq.yorold;
      const float u = (s - rq.xi) / rq.delxi;
      const float v = (t - rq.yi) / rq.delyi;
      float& result = row[static_cast<std::size_t>(i - 1)];
      // Truncation toward zero: up to one cell before the source still gives index 0.
      if (!(u > -1.0f && u < static_cast<float>(rq.nci) && v > -1.0f &&
            v < static_cast<float>(rq.nri))) {
        result = grid_dummy;
        continue;
      }
      const auto is = static_cast<std::int32_t>(u), it = static_cast<std::int32_t>(v);
      const float ds = u - static_cast<float>(is), dt = v - static_cast<float>(it);
      if (is == rq.nci - 1 || it == rq.nri - 1) {
        result = node(is, it);
        continue;
      }
      const float z11 = node(is, it), z21 = node(is + 1, it);
      const float z12 = node(is, it + 1), z22 = node(is + 1, it + 1);
      if (usable(z11) && usable(z21) && usable(z12) && usable(z22))
        result = (1.0f - dt) * ((1.0f - ds) * z11 + ds * z21) + dt * ((1.0f - ds) * z12 + ds * z22);
      else
        result = z11;
    }
    write_resampled_row(output, rq, j, row, low, high);
  }
  return finish_resampled_grid(output, rq, low, high, row);
}

}  // namespace ostrel::gridding::older

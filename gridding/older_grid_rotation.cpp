/*
 * Resamples a grid file onto an output lattice of nco by nro nodes. Each source node is read
 * through GETROTVALUE. For every position (s, t) that resample_rotated asks for, the code finds
 * the source cell. It interpolates bilinearly when all four corners are usable, otherwise it takes
 * the lower-left corner. Positions off the source give grid_dummy.
 */
#include "gridding/older_grid_rotation.h"

#include <cstring>
#include <vector>

namespace ostrel::gridding::older {

namespace {

// Only values above empty_corner_limit take part in interpolation.
bool usable(float z) { return z > empty_corner_limit; }

}  // namespace

GridRange GEOROT(const GeorotRequest& rq) {
  ByteFile source(rq.infile, ByteFile::Mode::read);
  std::int32_t kx;
  // The 4-byte header word at offset 16 is passed unchanged to every GETROTVALUE call.
  source.read_at(16, &kx, 4);
  if (rq.nci < 1 || rq.nri < 1 || rq.nco < 1 || rq.nro < 1)
    throw FileError("resample a lattice without nodes from", rq.infile, EINVAL);
  // The product is formed in 64 bits, so a large lattice does not overflow the size check.
  if (source.size() < grid_header_bytes + std::int64_t{rq.nci} * rq.nri * 4)
    throw FileError("find every row of", rq.infile, 0);
  const auto node = [&](std::int32_t is, std::int32_t it) {
    return GETROTVALUE(is, it, 4, kx, false, &source, rq.nci, rq.nri, nullptr, nullptr);
  };

  ResampledOutput output(rq.outfil, 4, rq.nco, rq.nro, rq.delxo, rq.delyo,
                         framed(rq.xo, rq.frame_x), framed(rq.yo, rq.frame_y), rq.idir,
                         rq.header_range, 0);
  std::vector<float> row(static_cast<std::size_t>(rq.nco));
  return resample_rotated(output, rq, row, [&](float s, float t) {
    const float u = (s - rq.xi) / rq.delxi;
    const float v = (t - rq.yi) / rq.delyi;
    // Truncation toward zero: up to one cell before the source still gives index 0.
    if (!(u > -1.0f && u < static_cast<float>(rq.nci) && v > -1.0f &&
          v < static_cast<float>(rq.nri)))
      return grid_dummy;
    const auto is = static_cast<std::int32_t>(u), it = static_cast<std::int32_t>(v);
    const float ds = u - static_cast<float>(is), dt = v - static_cast<float>(it);
    // The last column or row has no neighbour at is + 1 or it + 1, so the node value is returned
    // as it stands.
    if (is == rq.nci - 1 || it == rq.nri - 1) return node(is, it);
    const float z11 = node(is, it), z21 = node(is + 1, it);
    const float z12 = node(is, it + 1), z22 = node(is + 1, it + 1);
    if (usable(z11) && usable(z21) && usable(z12) && usable(z22))
      return (1.0f - dt) * ((1.0f - ds) * z11 + ds * z21) + dt * ((1.0f - ds) * z12 + ds * z22);
    // The lower-left value is returned even when it is itself a blank.
    return z11;
  });
}

}  // namespace ostrel::gridding::older

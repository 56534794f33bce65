// The triangulation on awkward point sets: small integer coordinates (many repeats,
// lines and cocircular points) scaled by a power of two and shifted into map coordinates,
// so every test below stays exact. A broken table or a point inside a circumcircle aborts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "numlib/triangulation.h"

using namespace ostrel::numlib;

namespace {

using i128 = __int128;

// Orientation and in-circle on the integer lattice the points came from.
i128 orient(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, int a, int b,
            int c) {
  return i128(x[b] - x[a]) * (y[c] - y[a]) - i128(y[b] - y[a]) * (x[c] - x[a]);
}

i128 in_circle(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, int a, int b,
               int c, int d) {
  const i128 adx = x[a] - x[d], ady = y[a] - y[d];
  const i128 bdx = x[b] - x[d], bdy = y[b] - y[d];
  const i128 cdx = x[c] - x[d], cdy = y[c] - y[d];
  return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
         (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int shift = data[0] % 8;
  const double scale = 1.0 / (1 << (data[0] / 8 % 4));
  const std::int32_t n = static_cast<std::int32_t>((size - 1) / 2);
  if (n < 1 || n > 400) return 0;
  std::vector<std::int64_t> ix(n), iy(n);
  std::vector<double> x(n), y(n);
  std::vector<std::int32_t> index(n);
  for (std::int32_t i = 0; i < n; ++i) {
    ix[i] = data[1 + 2 * i] >> shift;
    iy[i] = data[2 + 2 * i] >> shift;
    x[i] = 500000.0 + static_cast<double>(ix[i]) * scale;
    y[i] = 7000000.0 + static_cast<double>(iy[i]) * scale;
    index[i] = i + 1;
  }
  std::vector<std::int32_t> triangles(3 * (2 * n + 1)), neighbours(3 * (2 * n + 1));
  std::int32_t count = 0, status = 0;
  DELTRI(n, n, x.data(), y.data(), index.data(), nullptr, count, triangles.data(),
         neighbours.data(), status);
  if (status == all_points_colinear) return 0;
  if (status != 0 || count < 1 || count > 2 * n + 1) std::abort();
  for (std::int32_t t = 0; t < count; ++t) {
    const int a = triangles[3 * t] - 1, b = triangles[3 * t + 1] - 1, c = triangles[3 * t + 2] - 1;
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) std::abort();
    if (orient(ix, iy, a, b, c) <= 0) std::abort();
    for (int k = 0; k < 3; ++k) {
      const std::int32_t across = neighbours[3 * t + k];
      if (across < 0 || across > count) std::abort();
      if (across == 0) continue;
      // The neighbour names this triangle back.
      bool back = false;
      for (int j = 0; j < 3; ++j) back = back || neighbours[3 * (across - 1) + j] == t + 1;
      if (!back) std::abort();
    }
    for (int d = 0; d < n; ++d)
      if (d != a && d != b && d != c && in_circle(ix, iy, a, b, c, d) > 0) std::abort();
  }
  return 0;
}

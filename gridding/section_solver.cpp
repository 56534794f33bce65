#include "gridding/section_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gridding/block_assembly.h"
#include "gridding/point_sorting.h"
#include "gridding/relaxation_sweep.h"

namespace ostrel::gridding {

namespace {

// The solver counter value at which the relaxation factor may be reduced: a growth of the
// change lowers the factor only every second time.
constexpr std::int32_t counter_limit = 1;

// BWTS: a sum of weights (or, in nearest-point mode, a squared distance) below this is
// rounding noise and counts as 0.
constexpr float least_weight_sum = 1.0e-7f;
// BWTS: a point within 0.05 of its node (squared distance 0.05^2) fixes the node.
constexpr float fixing_distance_squared = 0.0025f;

// CURVMN's relaxation factor: over-relaxed from the start, raised by a step while the
// change keeps falling slowly, and lowered when it grows, never below plain Gauss-Seidel.
constexpr float starting_factor = 1.3f;
constexpr float highest_raised_factor = 1.6f;  // raised only while below this
constexpr float lowest_factor = 1.0f;
constexpr float factor_step = 0.1f;
// A change falling to no less than this ratio of the last counts as slow.
constexpr float slow_ratio = 0.8f;
// On growth the factor drops one step per tenth of the ratio of the changes (10 DLAM)
// beyond 9.11: nothing for a growth below 1.1 %, a step from 1.011, two from 1.111, ...
constexpr float growth_free_tenths = 9.11f;
// The growth above which no step count is formed: the factor drops to its lowest.
constexpr float largest_step_count = 1.0e6f;
// Stops: the change grows past 1.5 times the best so far (diverging), or no new best for
// more than 5 sweeps (stagnating); the tolerance is judged from sweep 5 on.
constexpr float diverging_ratio = 1.5f;
constexpr std::int32_t stagnating_sweeps = 5;
constexpr std::int32_t min_iterations = 5;

std::int32_t quadrant(float dx, float dy) {
  if (dy >= 0.0f) return dx >= 0.0f ? point_north_east : point_north_west;
  return dx < 0.0f ? point_south_west : point_south_east;
}

}  // namespace

void ASSIGN(float slope, float xogu, float yogu, std::int32_t nc, std::int32_t nr, float* b,
            std::int32_t np3, const float* xyz) {
  for (std::int32_t p = 0; p + 3 <= np3; p += 3) {
    const float x = xyz[p] - xogu;
    const float y = xyz[p + 1] - yogu;
    // Far outside the grid (this also keeps the rounding below in range).
    if (!(x > -1.0f && x < static_cast<float>(nc) + 2.0f && y > -1.0f &&
          y < static_cast<float>(nr) + 2.0f))
      continue;
    auto i = static_cast<std::int32_t>(std::round(x + 1.0e-6f));
    if (static_cast<float>(i) - x > 0.4999f) --i;  // a point half-way goes to the lower node
    auto j = static_cast<std::int32_t>(std::round(y + 1.0e-6f));
    if (static_cast<float>(j) - y > 0.4999f) --j;
    if (i < 1 || i > nc || j < 1 || j > nr) continue;
    const float dx = x - static_cast<float>(i);
    const float dy = y - static_cast<float>(j);
    const float r2 = dx * dx + dy * dy;
    float* c = b + 6 * (static_cast<std::size_t>(j - 1) * nc + (i - 1));
    const float value = xyz[p + 2];
    if (slope > 0.0f) {
      const float w = 1.0f / (r2 + slope);
      c[0] += w;
      c[1] += w * dx;
      c[2] += w * dy;
      c[5] += w * value;
    } else if (r2 < c[0]) {
      c[0] = r2;
      c[1] = dx;
      c[2] = dy;
      c[5] = value;
    }
  }
}

void BWTS(std::int32_t izset, float slope, float binit, std::int32_t nc, std::int32_t nr, float* zg,
          std::int32_t* iqd, float* b) {
  const std::size_t nodes = static_cast<std::size_t>(nc) * nr;
  for (std::size_t k = 0; k < nodes; ++k) {
    float* c = b + 6 * k;
    if (c[0] < least_weight_sum) c[0] = 0.0f;
    if (c[0] == binit) continue;  // no point here
    if (slope > 0.0f) {
      c[1] /= c[0];
      c[2] /= c[0];
      c[5] /= c[0];
      c[0] = c[1] * c[1] + c[2] * c[2];
    }
    if (c[0] <= fixing_distance_squared) {
      iqd[k] = node_fixed;
      zg[k] = c[5];
    } else {
      iqd[k] = quadrant(c[1], c[2]);
      if (izset != 0) zg[k] = c[5];
    }
  }
  // The coefficients of a data node's equation (Briggs 1974): the point's value, at offset
  // (dx, dy) from the node, stands in the biharmonic equation beside the neighbours. With
  // s = |dx| + |dy|, B5 = 4 / (s (s + 1)) weighs the point's value; b1..b4 weigh four
  // neighbours on the sides away from the point (for a point to the north-east: b3 the
  // west one, b2 the south one, b4 the north-west one, b1 the south-east one); R is 1 over
  // the centre coefficient. The equation keeps any plane through the point. Interior
  // nodes only: the edge stencils take no points.
  for (std::int32_t j = 3; j <= nr - 2; ++j)
    for (std::int32_t i = 3; i <= nc - 2; ++i) {
      const std::size_t k = static_cast<std::size_t>(j - 1) * nc + (i - 1);
      if (iqd[k] <= node_free) continue;
      float* c = b + 6 * k;
      const float dx = std::fabs(c[1]);
      const float dy = std::fabs(c[2]);
      const float v = c[5];
      const float f1 = (dx + dy + dy + 1.0f) * dx;
      const float b5 = 4.0f / (f1 + dy * dy + dy);
      const float b4 = b5 * f1 * 0.5f - 1.0f;
      const float b3 = (dy + 1.0f) * b5 * dx - 2.0f * b4;
      c[1] = b5 * dx + 2.0f - (b5 * dy * dy + 2.0f * b4 + b3);
      c[0] = b3 + b4 - b5 * dx;
      c[2] = b3;
      c[3] = b4;
      c[4] = b5 * v;
      c[5] = 1.0f / (c[0] + 1.0f + c[1] + b3 + b4 + b5);
    }
}

Relaxation CURVMN(float* zg, const std::int32_t* iqd, const float* b, std::int32_t nc,
                  std::int32_t nr, float epsmx, std::int32_t nim, bool stop_when_diverging,
                  std::int32_t& solver_counter) {
  Relaxation out;
  if (nc < 5 || nr < 5) return out;  // too small for the interior stencils
  float w = starting_factor;         // relaxation factor
  float dn = 1.0e20f;                // previous change: no first sweep counts as growth
  float emin = 1.0e32f;              // best change so far: any first change is better
  std::int32_t imin = 10000;         // the sweep of the best change
  const float tolerance = std::fabs(epsmx);

  SweepPlan plan(iqd, b, nc, nr);
  plan.load(zg);
  while (out.iterations < nim) {
    const float eps = plan.sweep(w);
    if (out.iterations == 0) out.first_change = std::fabs(eps / w);
    ++out.iterations;
    if (eps == 0.0f) break;
    if (stop_when_diverging) {
      if (std::fabs(eps) < emin) {
        emin = std::fabs(eps);
        imin = out.iterations;
      } else if (std::fabs(eps) > diverging_ratio * emin ||
                 out.iterations - imin > stagnating_sweeps) {
        break;
      }
    }
    out.last_change = std::fabs(eps / w);
    if (out.last_change <= tolerance && out.iterations >= min_iterations) break;
    const float dlam = out.last_change / dn;
    dn = out.last_change;
    if (dlam > 1.0f) {
      if (solver_counter == counter_limit) {
        const float steps = 10.0f * dlam - growth_free_tenths;
        w = steps >= largest_step_count
                ? lowest_factor
                : w - factor_step * static_cast<float>(static_cast<std::int32_t>(steps));
        if (w < lowest_factor) w = lowest_factor;
        solver_counter = 0;
      } else {
        ++solver_counter;
      }
    } else if (dlam >= slow_ratio && w < highest_raised_factor) {
      w += factor_step;
    }
  }
  plan.store(zg);
  return out;
}

void PLUGM(std::int32_t n, float* z, float dv) {
  std::int32_t first = 0;
  while (first < n && z[first] == dv) ++first;
  if (first == n) return;
  for (std::int32_t k = 0; k < first; ++k) z[k] = z[first];
  std::int32_t last = first;
  for (std::int32_t k = first + 1; k < n; ++k) {
    if (z[k] == dv) continue;
    if (k - last > 1) {
      const float step = (z[k] - z[last]) / static_cast<float>(k - last);
      for (std::int32_t m = last + 1; m < k; ++m) z[m] = z[m - 1] + step;
    }
    last = k;
  }
  for (std::int32_t k = last + 1; k < n; ++k) z[k] = z[last];
}

std::int32_t GRIDR(std::int32_t nc, std::int32_t nr, float* zg, float* wz, float dval) {
  const std::size_t nodes = static_cast<std::size_t>(nc) * nr;
  const auto Z = [zg, nc](std::int32_t i, std::int32_t j) -> float& {
    return zg[static_cast<std::size_t>(j - 1) * nc + (i - 1)];
  };
  if (std::find(zg, zg + nodes, dval) == zg + nodes) return 0;

  // Local means on every 4th node, in growing windows.
  if (nc >= 9 && nr >= 9) {
    const std::int32_t pass_limit = std::max(nc, nr) / 8;
    std::int32_t window = 3, passes = 0;
    for (;;) {
      const std::int32_t half = window / 2;
      std::int32_t assigned = 0;
      for (std::int32_t j = 5; j <= nr - half; j += 4)
        for (std::int32_t i = 5; i <= nc - half; i += 4) {
          if (Z(i, j) != dval) continue;
          float sum = 0.0f;
          std::int32_t count = 0;
          for (std::int32_t jj = j - half; jj <= j + half; ++jj)
            for (std::int32_t ii = i - half; ii <= i + half; ++ii)
              if (Z(ii, jj) != dval) {
                sum += Z(ii, jj);
                ++count;
              }
          if (count > 0) {
            Z(i, j) = sum / static_cast<float>(count);
            ++assigned;
          }
        }
      if (++passes > pass_limit) break;
      if (window == 3)
        window = 7;
      else if (window == 7)
        window = 9;
      else if (assigned == 0)
        break;
    }
  }

  // Linear filling along the sampled rows, then along every column.
  for (std::int32_t j = 5; j <= nr - 4; j += 4) PLUGM(nc, &Z(1, j), dval);
  for (std::int32_t i = 1; i <= nc; ++i) {
    for (std::int32_t j = 1; j <= nr; ++j) wz[j - 1] = Z(i, j);
    PLUGM(nr, wz, dval);
    for (std::int32_t j = 1; j <= nr; ++j) Z(i, j) = wz[j - 1];
  }

  // Whatever is left takes the mean of the grid.
  float sum = 0.0f;
  std::size_t count = 0, missing = 0;
  for (std::size_t k = 0; k < nodes; ++k) {
    if (zg[k] == dval) {
      ++missing;
    } else {
      sum += zg[k];
      ++count;
    }
  }
  if (missing == 0) return 0;
  if (count == 0) return minc_error::block_without_values;
  const float mean = sum / static_cast<float>(count);
  for (std::size_t k = 0; k < nodes; ++k)
    if (zg[k] == dval) zg[k] = mean;
  return 0;
}

void CELL3(std::int32_t nint, std::int32_t nsub, std::int32_t igx, std::int32_t igy,
           std::int32_t nc, const float* zg, float* zint) {
  struct Cubic {
    float z0, a1, a2, a3;
    float at(float t) const { return z0 + t * (a1 + t * (a2 + t * a3)); }
  };
  // The cubic through 4 equally spaced values, t = 0 at the first.
  const auto through = [](float v0, float v1, float v2, float v3) {
    const float d1 = v1 - v0, d2 = v2 - v0, d3 = v3 - v0;
    return Cubic{v0, 3.0f * d1 - 1.5f * d2 + 0.33333331f * d3, 2.0f * d2 - 2.5f * d1 - 0.5f * d3,
                 0.5f * d1 - 0.5f * d2 + 0.1666667f * d3};
  };
  const auto node = [&](std::int32_t i, std::int32_t j) {
    return zg[static_cast<std::size_t>(j - 1) * nc + (i - 1)];
  };
  Cubic columns[4];
  for (std::int32_t c = 0; c < 4; ++c) {
    const std::int32_t i = igx - 1 + c;
    columns[c] = through(node(i, igy - 1), node(i, igy), node(i, igy + 1), node(i, igy + 2));
  }
  for (std::int32_t r = 0; r < nint; ++r) {
    const float t = 1.0f + static_cast<float>(r) / static_cast<float>(nsub);
    const Cubic along =
        through(columns[0].at(t), columns[1].at(t), columns[2].at(t), columns[3].at(t));
    for (std::int32_t k = 0; k < nint; ++k)
      zint[static_cast<std::size_t>(r) * nint + k] =
          along.at(1.0f + static_cast<float>(k) / static_cast<float>(nsub));
  }
}

std::int32_t INSERT(std::int32_t ib, std::int32_t jb, const float* a, std::int32_t ma,
                    std::int32_t na, float* b, std::int32_t mb, std::int32_t nb) {
  std::int32_t fault = 0;
  if (mb < ib + ma - 1) fault += 1;
  if (nb < jb + na - 1) fault += 10;
  if (fault != 0 || ib < 1 || jb < 1) return minc_error::insert_outside;
  for (std::int32_t j = 0; j < na; ++j)
    std::copy_n(a + static_cast<std::size_t>(j) * ma, ma,
                b + static_cast<std::size_t>(jb - 1 + j) * mb + (ib - 1));
  return 0;
}

namespace {

// Starting values of a block, bicubic from the regional grid.
void ZGINT(MincState& s, float bxo, float byo) {
  const std::int32_t gx1 = static_cast<std::int32_t>(bxo + 0.001f) + 1, gx2 = gx1 + s.nc - 1;
  const std::int32_t gy1 = static_cast<std::int32_t>(byo + 0.001f) + 1, gy2 = gy1 + s.nr - 1;
  const std::int32_t rx1 = (gx1 - s.irxo) / s.mdel + 1, rx2 = (gx2 - s.irxo) / s.mdel + 1;
  const std::int32_t ry1 = (gy1 - s.iryo) / s.mdel + 1, ry2 = (gy2 - s.iryo) / s.mdel + 1;
  if (rx1 < 2 || rx2 > s.mc - 2) throw MincFailure(minc_error::block_left_of_regional);
  if (ry1 < 2 || ry2 > s.mr - 2) throw MincFailure(minc_error::block_below_regional);

  const std::int32_t nw = (rx2 - rx1 + 1) * s.mdel + 1;
  const std::int32_t mw = (ry2 - ry1 + 1) * s.mdel + 1;
  if (std::int64_t{nw} * mw > std::int64_t{6} * s.profile.block_nodes)
    throw MincFailure(minc_error::window_too_large);
  float* window = s.b.data();  // the window lives in the coefficient array
  std::fill_n(window, static_cast<std::size_t>(nw) * mw, s.dval);

  std::vector<float> samples(static_cast<std::size_t>(s.mdel + 1) * (s.mdel + 1));
  for (std::int32_t ry = ry1; ry <= ry2; ++ry)
    for (std::int32_t rx = rx1; rx <= rx2; ++rx) {
      const std::int32_t n = (rx == rx2 || ry == ry2) ? s.mdel + 1 : s.mdel;
      CELL3(n, s.mdel, rx, ry, s.mc, s.rg.data(), samples.data());
      const std::int32_t fault = INSERT(1 + (rx - rx1) * s.mdel, 1 + (ry - ry1) * s.mdel,
                                        samples.data(), n, n, window, nw, mw);
      if (fault != 0) throw MincFailure(fault);
    }

  if (std::int64_t{s.nc} * s.nr > s.profile.block_nodes)
    throw MincFailure(minc_error::window_too_large);
  std::fill_n(s.zg.data(), static_cast<std::size_t>(s.nc) * s.nr, s.dval);
  const std::int32_t c1 = gx1 + 1 - ((rx1 - 1) * s.mdel + s.irxo);
  const std::int32_t r1 = gy1 + 1 - ((ry1 - 1) * s.mdel + s.iryo);
  if (c1 < 1 || r1 < 1) throw MincFailure(minc_error::block_before_window);
  if (c1 + s.nc - 1 > nw || r1 + s.nr - 1 > mw) throw MincFailure(minc_error::block_beyond_window);
  for (std::int32_t j = 0; j < s.nr; ++j)
    std::copy_n(window + static_cast<std::size_t>(r1 - 1 + j) * nw + (c1 - 1), s.nc,
                s.zg.data() + static_cast<std::size_t>(j) * s.nc);
}

// Sets the strips shared with the blocks already solved to the left and below.
void CONTIN(MincState& s, std::int32_t ns, std::int32_t nt) {
  const std::int32_t nc = s.nc, nr = s.nr;
  if (ns > 1)
    for (std::int32_t r = 0; r < nr; ++r)
      for (std::int32_t c = 0; c < 3; ++c) {
        const std::size_t k = static_cast<std::size_t>(r) * nc + c;
        s.zg[k] = s.zl[static_cast<std::size_t>(r) * 3 + c];
        if (c < 2) s.iqd[k] = node_fixed;
      }
  if (nt > 1)
    for (std::int32_t r = 0; r < 3; ++r)
      for (std::int32_t c = 0; c < nc; ++c) {
        const std::size_t k = static_cast<std::size_t>(r) * nc + c;
        s.zg[k] = s.zb[k];
        if (r < 2) s.iqd[k] = node_fixed;
      }
}

}  // namespace

void ICONTL(MincState& s, std::int32_t ns, std::int32_t nt, float bxo, float byo) {
  const std::int32_t block = (nt - 1) * s.nsec + ns;
  const std::size_t nodes = static_cast<std::size_t>(s.nc) * s.nr;
  std::fill_n(s.iqd.begin(), std::min<std::size_t>(nodes, s.iqd.size()), 0);
  ZGINT(s, bxo, byo);

  const float binit = s.slope != 0.0f ? 0.0f : 1.0f;
  std::fill_n(s.b.begin(), 6 * nodes, binit);
  bool any_points = false;
  follow_chain(s, block, [&](std::int32_t count) {
    ASSIGN(s.slope, bxo, byo, s.nc, s.nr, s.b.data(), 3 * count, s.xyz.data());
    any_points = true;
  });
  if (any_points) BWTS(0, s.slope, binit, s.nc, s.nr, s.zg.data(), s.iqd.data(), s.b.data());
  if (s.ihwind > 0) WRBLK(s, ns + s.nsec, static_cast<std::int32_t>(nodes), s.iqd.data());

  CONTIN(s, ns, nt);
  std::vector<float> work_column(static_cast<std::size_t>(s.nr));
  const std::int32_t fault = GRIDR(s.nc, s.nr, s.zg.data(), work_column.data(), s.dval);
  if (fault != 0) throw MincFailure(fault);

  const Relaxation solved = CURVMN(s.zg.data(), s.iqd.data(), s.b.data(), s.nc, s.nr, s.epsm, s.nim,
                                   s.profile.stop_when_diverging, s.solver_counter);
  WRBLK(s, ns, static_cast<std::int32_t>(nodes), s.zg.data());
  s.log.block_row(nt, ns, solved.first_change, solved.last_change, solved.iterations);
}

}  // namespace ostrel::gridding

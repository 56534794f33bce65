/*
 * Carries the inverted model onto the refined mesh and then nulls the refined cells above the
 * topography. fill_air runs on the old model first, so that interpolation near the surface sees
 * earth values. regrid_directly visits refined centres in x, y and z order and keeps the nearest
 * old cell along each axis with search_forward, which only moves forward and so relies on both
 * meshes' centres running in the same direction. Old bundles the refinement with the old values
 * and gives the scaled distances used by inverse_distance; mask_with_topography looks up one
 * topography node per refined column.
 */
#include "avocet/model_regridding.h"

#include <algorithm>
#include <cmath>

#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "avocet/topography_grid.h"

namespace ostrel::avocet {
namespace {

// Moves `pos` forward while the next centre is at least as near (ties move on).
void search_forward(const Axis& a, double r, int& pos) {
  while (pos < a.count() && std::fabs(r - a.mid(pos + 1)) <= std::fabs(r - a.mid(pos))) ++pos;
}

// Holds references to the refinement and the old values, so it must not outlive them.
struct Old {
  const Refinement& r;
  const std::vector<float>& SUS;
  float at(int i, int j, int k) const { return SUS[cell(r.old.MX(), r.old.MZ(), i, j, k)]; }
  // Positions are differenced in 64 bits: at a northing of 8,500,000 a 32-bit centre is a
  // metre out.
  double dist(int i, int j, int k, double xr, double yr, double zr) const {
    const double dx = xr - r.old.x.mid(i), dy = yr - r.old.y.mid(j), dz = zr - r.old.z.mid(k);
    // Each squared offset is divided by the old core cell size along its axis; e.g. dx 5 with DX
    // 10 and no other offset gives sqrt(2.5), about 1.58.
    return std::sqrt(dx * dx / r.DX + dy * dy / r.DY + dz * dz / r.DZ);
  }
};

float inverse_distance(const Old& o, int ix, int iy, int iz, double xr, double yr, double zr) {
  const float c = o.at(ix, iy, iz);
  // A nearest value at or below zero is returned as it is, so air and negative cells are never
  // averaged.
  if (c <= 0.0f) return c;
  if (o.dist(ix, iy, iz, xr, yr, zr) < 0.25) return c;
  double SUMW = 0, SUMD = 0;
  const Mesh3& m = o.r.old;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        const int i = ix + dx, j = iy + dy, k = iz + dz;
        if (i < 1 || i > m.MX() || j < 1 || j > m.MY() || k < 1 || k > m.MZ()) continue;
        const float value = o.at(i, j, k);
        // Neighbours without a positive value are left out of the weighted sum.
        if (value <= 0.0f) continue;
        const double d = o.dist(i, j, k, xr, yr, zr);
        // A neighbour nearer than 0.25 returns its value at once, before the remaining neighbours
        // are weighed.
        if (d < 0.25) return value;
        // The 0.1 keeps the weight finite; e.g. d 0.9 gives weight 1.
        const double WT = 1.0 / (d + 0.1);
        SUMW += WT;
        SUMD += value * WT;
      }
  return SUMW > 0 ? static_cast<float>(SUMD / SUMW) : c;
}

float linear(const Old& o, int ix, int iy, int iz, double xr, double yr, double zr) {
  const float c = o.at(ix, iy, iz);
  // Only a negative nearest value stops interpolation here; zero is interpolated, unlike in
  // inverse_distance.
  if (c < 0.0f) return c;
  const Mesh3& m = o.r.old;
  const double XREM = xr - m.x.mid(ix);
  const double YREM = yr - m.y.mid(iy);
  const double ZREM = zr - m.z.mid(iz);
  // The neighbour is taken on the refined centre's side; along z the test is turned round because
  // centres fall with depth, so a centre below its old centre (ZREM <= 0) uses the next layer
  // down.
  const int IXOFF = XREM >= 0 ? 1 : -1, IYOFF = YREM >= 0 ? 1 : -1, IZOFF = ZREM <= 0 ? 1 : -1;
  // A centre beyond the first or last old centre of an axis has no neighbour on that side, so it
  // takes the nearest value.
  if ((ix == 1 && XREM < 0) || (XREM >= 0 && ix >= m.MX())) return c;
  if ((iy == 1 && YREM < 0) || (YREM >= 0 && iy >= m.MY())) return c;
  if ((iz == 1 && ZREM > 0) || (ZREM <= 0 && iz >= m.MZ())) return c;
  const double XWID = m.x.mid(ix + IXOFF) - m.x.mid(ix);
  const double XDIST = m.x.mid(ix + IXOFF) - xr;
  const double YWID = m.y.mid(iy + IYOFF) - m.y.mid(iy);
  const double YDIST = m.y.mid(iy + IYOFF) - yr;
  const double ZWID = m.z.mid(iz + IZOFF) - m.z.mid(iz);
  const double ZDIST = m.z.mid(iz + IZOFF) - zr;
  const int x1 = ix + IXOFF, y1 = iy + IYOFF, z1 = iz + IZOFF;
  const double Z000 = c, Z001 = o.at(ix, iy, z1), Z010 = o.at(ix, y1, iz), Z011 = o.at(ix, y1, z1),
               Z100 = o.at(x1, iy, iz), Z101 = o.at(x1, iy, z1), Z110 = o.at(x1, y1, iz),
               Z111 = o.at(x1, y1, z1);
  // A negative neighbour is allowed only where its weight is zero, that is along every axis on
  // which the refined centre sits exactly on the old centre.
  const bool x0 = XREM == 0, y0 = YREM == 0, z0 = ZREM == 0;
  if ((Z001 < 0 && !z0) || (Z010 < 0 && !y0) || (Z011 < 0 && !(y0 && z0)) || (Z100 < 0 && !x0) ||
      (Z101 < 0 && !(x0 && z0)) || (Z110 < 0 && !(x0 && y0)) || (Z111 < 0 && !(x0 && y0 && z0)))
    return c;
  // E.g. old centres 100 and 110 with xr 103: XREM 3, XWID 10, XDIST 7, so X0 = (7 Z000 + 3 Z100)
  // / 10.
  const double X0 = ((XWID - XREM) * Z000 + (XWID - XDIST) * Z100) / XWID;
  const double X1 = ((XWID - XREM) * Z010 + (XWID - XDIST) * Z110) / XWID;
  const double X2 = ((XWID - XREM) * Z001 + (XWID - XDIST) * Z101) / XWID;
  const double X3 = ((XWID - XREM) * Z011 + (XWID - XDIST) * Z111) / XWID;
  const double Y0 = ((YWID - YREM) * X0 + (YWID - YDIST) * X1) / YWID;
  const double Y1 = ((YWID - YREM) * X2 + (YWID - YDIST) * X3) / YWID;
  return static_cast<float>(((ZWID - ZREM) * Y0 + (ZWID - ZDIST) * Y1) / ZWID);
}

}  // namespace

void fill_air(const Refinement& r, std::vector<float>& SUS) {
  const Mesh3& m = r.old;
  for (int j = 1; j <= m.MY(); ++j)
    for (int i = 1; i <= m.MX(); ++i) {
      // A column's values are contiguous in model order, so index k - 1 is layer k counted from
      // the top.
      float* column = &SUS[cell(m.MX(), m.MZ(), i, j, 1)];
      // p stops at the first value of zero or more; NaN counts as air because the comparison
      // fails.
      int p = 1;
      while (p <= m.MZ() && !(column[p - 1] >= 0.0f)) ++p;
      // The cells above are filled only when that value lies above the bottom layer; a column
      // whose first earth value is the bottom cell, or that has none, is left as it is.
      if (p < m.MZ())
        for (int k = 1; k < p; ++k) column[k - 1] = column[p - 1];
    }
}

void regrid_directly(const Setup& s, const Refinement& r, const std::vector<float>& SUS,
                     std::vector<float>& SUSREF, RunLog& log) {
  log.both_free(" sus pass 1: refine current model");
  const Mesh3& ref = r.ref;
  const Old old{r, SUS};
  // ix lasts the whole x loop, iy restarts for each x and iz for each column, so every search
  // moves forward in the order the centres are visited.
  int ix = 1;
  for (int i = 1; i <= r.MXREF; ++i) {
    const double xr = ref.x.mid(i);
    search_forward(r.old.x, xr, ix);
    int iy = 1;
    for (int j = 1; j <= r.MYREF; ++j) {
      const double yr = ref.y.mid(j);
      search_forward(r.old.y, yr, iy);
      int iz = 1;
      float* out = &SUSREF[cell(r.MXREF, r.MZREF, i, j, 1)];
      for (int k = 1; k <= r.MZREF; ++k) {
        const double zr = ref.z.mid(k);
        search_forward(r.old.z, zr, iz);
        // Any method other than 1 and 3 takes the nearest old cell's value.
        switch (s.INTMTH) {
          case 3:
            out[k - 1] = inverse_distance(old, ix, iy, iz, xr, yr, zr);
            break;
          case 1:
            out[k - 1] = linear(old, ix, iy, iz, xr, yr, zr);
            break;
          default:
            out[k - 1] = old.at(ix, iy, iz);
            break;
        }
      }
    }
  }
  log.both("");
}

void mask_with_topography(const Setup& s, const Refinement& r, const TopographyGrid& g,
                          std::vector<float>& SUSREF, RunLog& log) {
  log.both_free(" sus pass 2: mask model using topo");
  auto node = [](float centre, float min, float spacing, int count) {
    // The node is the truncated offset over the spacing, clamped to the grid and counted from 1;
    // e.g. centre 125, minimum 100, spacing 10 gives 2, then node 3.
    const int n = static_cast<int>(std::trunc((centre - min) / spacing));
    return std::min(count - 1, std::max(0, n)) + 1;
  };
  for (int i = 1; i <= r.MXREF; ++i) {
    // Shifted by the grid's offset before narrowing to float, so the comparison is made in the
    // frame the topography grid is held in.
    const auto x = static_cast<float>(r.ref.x.mid(i) - g.XOFFSET);
    const int column = node(x, g.XMINTOPO, g.DELXTOPO, g.NCOLTOPO);
    for (int j = 1; j <= r.MYREF; ++j) {
      const auto y = static_cast<float>(r.ref.y.mid(j) - g.YOFFSET);
      const float top = g.at(column, node(y, g.YMINTOPO, g.DELYTOPO, g.NROWTOPO));
      float* out = &SUSREF[cell(r.MXREF, r.MZREF, i, j, 1)];
      // The layer's top node less half its thickness is its centre, since z nodes fall; a centre
      // above the topography is set to MODNULL.
      for (int k = 1; k <= r.MZREF; ++k)
        if (r.ref.z.node(k) - r.ref.z.mesh(k) / 2.0 > top) out[k - 1] = s.MODNULL;
    }
  }
  log.both("");
}

}  // namespace ostrel::avocet

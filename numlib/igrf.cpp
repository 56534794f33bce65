/*
 * Computes the geomagnetic field and its yearly change at a geodetic place and date. igrf_field
 * checks the date and place, then finds the epoch interval holding the year. Within an interval it
 * interpolates the coefficients linearly and takes the slope as the rate; past the last epoch it
 * extrapolates with the table's secular variation. The place is converted to a geocentric radius
 * and colatitude. synthesise runs once on the coefficients and once on the rates, which is valid
 * because the field is linear in them, and both results are rotated back to the geodetic frame
 * before the angles and changes are derived. IGRF10 applies this to the shipped table.
 */
#include "numlib/igrf.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ostrel::numlib {

namespace {

constexpr double deg = std::numbers::pi / 180.0;
// Reference radius of the spherical-harmonic expansion, in km.
constexpr double reference_radius = 6371.2;  // km
// Squared WGS84 semi-major and semi-minor axes, in km².
constexpr double wgs84_a2 = 6378.137 * 6378.137;
constexpr double wgs84_b2 = 6356.7523142 * 6356.7523142;

using Coefficients = std::array<double, igrf_coefficient_count>;

// Geocentric north, east and down components of the field of g and h.
void synthesise(const Coefficients& g, const Coefficients& h, double r, double cos_t, double sin_t,
                double longitude, double& north, double& east, double& down) {
  constexpr int N = igrf_max_degree;
  // Schmidt semi-normalised associated Legendre functions of the colatitude and their derivatives
  // with respect to it; zero-initialised, so entries outside the triangle m <= n read as 0.
  double p[N + 1][N + 1] = {}, dp[N + 1][N + 1] = {};
  p[0][0] = 1.0;
  for (int n = 1; n <= N; ++n) {
    for (int m = 0; m <= n; ++m) {
      if (m == n) {
        // Diagonal factor, e.g. n = 2 gives sqrt(3/4).
        const double k = n == 1 ? 1.0 : std::sqrt(1.0 - 1.0 / (2.0 * n));
        p[n][n] = k * sin_t * p[n - 1][n - 1];
        dp[n][n] = k * (sin_t * dp[n - 1][n - 1] + cos_t * p[n - 1][n - 1]);
      } else {
        const double a = std::sqrt(double(n * n - m * m));
        // When m = n - 1, b is 0, so the p[n-2][m] term from outside the triangle drops out.
        const double b = n >= 2 ? std::sqrt(double((n - 1) * (n - 1) - m * m)) : 0.0;
        const double p2 = n >= 2 ? p[n - 2][m] : 0.0, dp2 = n >= 2 ? dp[n - 2][m] : 0.0;
        p[n][m] = ((2 * n - 1) * cos_t * p[n - 1][m] - b * p2) / a;
        dp[n][m] = ((2 * n - 1) * (cos_t * dp[n - 1][m] - sin_t * p[n - 1][m]) - b * dp2) / a;
      }
    }
  }
  double br = 0.0, bt = 0.0, bp = 0.0;
  const double ratio = reference_radius / r;
  // Starts at (a/r)², so the first multiply inside the loop gives (a/r)³ for n = 1.
  double power = ratio * ratio;
  for (int n = 1; n <= N; ++n) {
    power *= ratio;  // (a/r)^(n+2)
    for (int m = 0; m <= n; ++m) {
      const int i = igrf_coefficient_index(n, m);
      const double c = std::cos(m * longitude), s = std::sin(m * longitude);
      const double gh = g[i] * c + h[i] * s;
      br += (n + 1) * power * gh * p[n][m];
      bt -= power * gh * dp[n][m];
      // Still p times the longitude derivative; it is divided by sin of the colatitude after the
      // loop.
      bp += power * m * (g[i] * s - h[i] * c) * p[n][m];
    }
  }
  // Near a pole the east component takes the limit of p/sin.
  bp = std::abs(sin_t) > 1.0e-10 ? bp / sin_t : 0.0;
  // Northward is minus the colatitude component and downward is minus the radial one.
  north = -bt;
  east = bp;
  down = -br;
}

}  // namespace

std::int32_t igrf_field(const IgrfTable& table, double year, double latitude, double longitude,
                        double elevation, IgrfField& field) {
  // Reset first, so every failure return leaves all outputs at 0.
  field = IgrfField{};
  if (table.epochs.empty()) return igrf_no_table;
  // Valid dates run from the first epoch through five years after the last.
  if (!std::isfinite(year) || year < table.epochs.front() || year > table.last_year())
    return igrf_date_outside;
  // Longitude is only required to be finite; elevation must lie between -100 km and 10,000 km.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(elevation) ||
      latitude < -90.0 || latitude > 90.0 || elevation < -1.0e5 || elevation > 1.0e7)
    return igrf_bad_place;

  // Coefficients and their rates at the date.
  Coefficients g{}, h{}, dg{}, dh{};
  const std::size_t last = table.epochs.size() - 1;
  std::size_t e = 0;
  while (e < last && year >= table.epochs[e + 1]) ++e;
  if (e == last) {
    const double t = year - table.epochs[last];
    for (int i = 0; i < igrf_coefficient_count; ++i) {
      dg[i] = table.g_rate[i], dh[i] = table.h_rate[i];
      g[i] = table.g[last][i] + t * dg[i];
      h[i] = table.h[last][i] + t * dh[i];
    }
  } else {
    // Positive for tables from read_igrf_table, which refuses epochs that do not increase.
    const double span = table.epochs[e + 1] - table.epochs[e];
    const double t = year - table.epochs[e];
    for (int i = 0; i < igrf_coefficient_count; ++i) {
      dg[i] = (table.g[e + 1][i] - table.g[e][i]) / span;
      dh[i] = (table.h[e + 1][i] - table.h[e][i]) / span;
      g[i] = table.g[e][i] + t * dg[i];
      h[i] = table.h[e][i] + t * dh[i];
    }
  }

  // Geodetic to geocentric (km).
  const double height = elevation / 1000.0;
  const double colatitude = (90.0 - latitude) * deg;
  const double ct = std::cos(colatitude), st = std::sin(colatitude);
  // These steps convert the geodetic place to geocentric form: cd and sd are the cosine and sine
  // of the angle between the geodetic and geocentric verticals.
  const double rho = std::sqrt(wgs84_a2 * st * st + wgs84_b2 * ct * ct);
  const double r =
      std::sqrt(height * (height + 2.0 * rho) +
                (wgs84_a2 * wgs84_a2 * st * st + wgs84_b2 * wgs84_b2 * ct * ct) / (rho * rho));
  const double cd = (height + rho) / r;
  const double sd = (wgs84_a2 - wgs84_b2) / rho * ct * st / r;
  // Angle addition gives the geocentric colatitude from the geodetic one and that angle.
  const double cos_t = ct * cd - st * sd;
  const double sin_t = st * cd + ct * sd;
  const double phi = longitude * deg;

  double x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
  synthesise(g, h, r, cos_t, sin_t, phi, x, y, z);
  // Feeding the rates through the same synthesis gives the yearly change of each component.
  synthesise(dg, dh, r, cos_t, sin_t, phi, dx, dy, dz);
  // Back to the geodetic frame.
  const auto rotate = [&](double& north, double& down) {
    const double n0 = north;
    north = north * cd + down * sd;
    down = down * cd - n0 * sd;
  };
  rotate(x, z);
  rotate(dx, dz);

  const double h2 = x * x + y * y, hz = std::sqrt(h2);
  const double f2 = h2 + z * z, f = std::sqrt(f2);
  field.north = x, field.east = y, field.down = z;
  field.intensity = f;
  field.declination = std::atan2(y, x) / deg;
  field.inclination = std::atan2(z, hz) / deg;
  // dF/dt = (X dX + Y dY + Z dZ) / F.
  field.intensity_change = (x * dx + y * dy + z * dz) / f;
  const double dhz = hz > 0.0 ? (x * dx + y * dy) / hz : 0.0;
  // dI = (H dZ − Z dH) / F² in radians a year, converted to minutes of arc.
  field.inclination_change = (hz * dz - z * dhz) / f2 / deg * 60.0;
  // dD = (X dY − Y dX) / H², in minutes a year; set to 0 when the horizontal field vanishes.
  field.declination_change = h2 > 0.0 ? (x * dy - y * dx) / h2 / deg * 60.0 : 0.0;
  return 0;
}

void IGRF10(const std::int32_t& /*mode*/, const double& year, const double& latitude,
            const double& longitude, const double& elevation, double& declination,
            double& inclination, double& intensity, double& declination_change,
            double& inclination_change, double& intensity_change, std::int32_t& status) {
  IgrfField field;
  const IgrfTable* table = shipped_igrf_table();
  // Without a table the outputs stay at the zeros of the fresh IgrfField.
  status = table == nullptr ? igrf_no_table
                            : igrf_field(*table, year, latitude, longitude, elevation, field);
  declination = field.declination;
  inclination = field.inclination;
  intensity = field.intensity;
  declination_change = field.declination_change;
  inclination_change = field.inclination_change;
  intensity_change = field.intensity_change;
}

}  // namespace ostrel::numlib

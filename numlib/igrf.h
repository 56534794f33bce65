// The International Geomagnetic Reference Field at a place and date: main field from
// the coefficients interpolated linearly between epochs (and carried on by the secular
// variation for five years after the last), and its secular variation.
#pragma once

#include <cstdint>

#include "numlib/igrf_table.h"

namespace ostrel::numlib {

struct IgrfField {
  double declination = 0.0;                    // degrees, east positive
  double inclination = 0.0;                    // degrees, down positive
  double intensity = 0.0;                      // total field, nT
  double declination_change = 0.0;             // minutes of arc a year
  double inclination_change = 0.0;             // minutes of arc a year
  double intensity_change = 0.0;               // nT a year
  double north = 0.0, east = 0.0, down = 0.0;  // X, Y, Z, nT
};

// Status values of the field computation.
inline constexpr std::int32_t igrf_no_table = -1;      // coefficient table missing or unreadable
inline constexpr std::int32_t igrf_date_outside = -2;  // date before the first epoch or too late
inline constexpr std::int32_t igrf_bad_place = -3;     // latitude, longitude or elevation invalid

// The field at a geodetic place (degrees, metres above the WGS84 ellipsoid) and a
// decimal year, from the given table. Returns 0 or one of the statuses above.
std::int32_t igrf_field(const IgrfTable& table, double year, double latitude, double longitude,
                        double elevation, IgrfField& field);

// The field from the shipped table. `mode` is 1 (geodetic input; any other mode is taken
// as 1). Outputs in order: declination, inclination, intensity, declination change and
// inclination change (minutes a year), intensity change (nT a year); status 0 or below 0
// (see above), with every output 0 on failure.
void IGRF10(const std::int32_t& mode, const double& year, const double& latitude,
            const double& longitude, const double& elevation, double& declination,
            double& inclination, double& intensity, double& declination_change,
            double& inclination_change, double& intensity_change, std::int32_t& status);

}  // namespace ostrel::numlib

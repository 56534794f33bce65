// A map projection as Kestrel keeps it: its codes, its parameters (each with a flag that
// tells whether it was given) and a description. The codes and the parameter block mean
// something only to the coordinate-system server.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ostrel::kestrel {

// A projection parameter and whether it was given (-1) or is the default (0).
struct flagged_value {
  double value = 0;
  int16_t set = 0;
  friend bool operator==(const flagged_value&, const flagged_value&) = default;
};

struct coordinate_system_definition {
  int16_t defined = 0;
  std::string name;
  int32_t first_code = 0;   // the projection type
  int32_t second_code = 0;  // the datum
  int32_t units_code = 2;
  int32_t unnamed_code = 1;
  int16_t unnamed_flag = 0;
  flagged_value origin_longitude{0, 0};
  flagged_value origin_latitude{0, 0};
  flagged_value standard_parallel_1{-99999, 0};
  flagged_value standard_parallel_2{-99999, 0};
  flagged_value azimuth{0, 0};
  flagged_value scale_factor{0.9996, -1};
  flagged_value false_easting{500000, -1};
  flagged_value false_northing{10000000, -1};
  flagged_value range{6, 0};
  int32_t zone_code = 0;
  double zone_width = 6;
  int32_t second_zone_code = 0;
  std::string description;
  std::array<uint8_t, 160> parameter_block{};  // kept for the coordinate-system server

  friend bool operator==(const coordinate_system_definition&,
                         const coordinate_system_definition&) = default;
};

// Sets the record to its defaults: nothing defined, UTM-like parameters (scale factor
// 0.9996, false easting 500000, false northing 10000000, 6-degree zones).
void set_default_coordinate_system(coordinate_system_definition& record);

// Sets the code to the whole number nearest the value (halves to even) and returns true
// when the value is finite and fits 32 bits; returns false, leaving the code, otherwise.
// The codes of a projection are read this way.
bool round_to_code(double value, int32_t& code);

}  // namespace ostrel::kestrel

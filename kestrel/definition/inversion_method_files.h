// The file names that follow from a method and its data: the UBC magnetic methods use the
// magnetic names ("mag.obs"), the UBC gravity methods the gravity names ("grav.obs"), and
// the Corvex method the magnetic or gravity names by the kind of its first data type; and
// the names of the Corvex data types. The program names are in the method table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// Returns true when the first data type is magnetic: 1, the three components (100), or a
// component code above 19.
bool is_magnetic_corvex_data(const inversion_definition& d);

// Returns true when the files take the magnetic names: a UBC magnetic method, or the
// Corvex method with magnetic data.
bool uses_magnetic_names(const inversion_definition& d);

// Returns "mag.obs" or "grav.obs".
std::string_view observation_file_name(const inversion_definition& d);

// One Corvex data type: its short name and the file its sensitivities go to.
struct corvex_data_type {
  std::string_view short_name;
  std::string_view sensitivity_file;
};

// Returns the short name and sensitivity file of a data type code; a code of no type
// of its own (0 included) is gravity, "Gz".
corvex_data_type corvex_data_type_of(int32_t code);

// Returns the number of leading codes of 0 or more (at most six).
int leading_type_count(const std::array<int32_t, 6>& codes);

// The places (0 to 2; -1 when absent) of the Tx and Ty readings among the values a data line
// of the observation file holds: the first Tx and Ty among the first three of the Corvex
// method's data types in use.
struct horizontal_component_places {
  int tx = -1, ty = -1;
};
horizontal_component_places horizontal_components_of(const inversion_definition& d,
                                                     int data_type_count);

// Returns why the Corvex data types in use cannot be run: one of them, by its name, listed
// twice; empty when each is listed once.
std::string data_type_listed_twice(const inversion_definition& d, int data_type_count);

// Returns why the readings cannot go into the mesh's axes: a Tx or Ty reading without its
// partner when the point transform turns directions; empty when they can.
std::string lone_horizontal_component(const inversion_definition& d, int data_type_count);

}  // namespace ostrel::kestrel

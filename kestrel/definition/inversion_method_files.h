// The families of inversion methods and the fixed file and program names each writes:
// the UBC magnetic methods (0, 3, 6) use the magnetic names ("maginv3d", "mag.obs"), the
// UBC gravity methods (1, 2, 5) the gravity names ("gzinv3d", "grav.obs"), and the Corvex
// method (4) the magnetic or gravity names by the kind of its first data type.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// Returns true for the UBC magnetic methods 0, 3 and 6.
bool is_ubc_magnetic(int32_t method);
// Returns true for the UBC gravity methods 1, 2 and 5.
bool is_ubc_gravity(int32_t method);
// Returns true for the V5 methods 5 and 6.
bool is_v5_method(int32_t method);

// Returns true when the first data type is magnetic: 1, the three components (100), or a
// component code above 19.
bool is_magnetic_corvex_data(const inversion_definition& d);

// Returns true when the files take the magnetic names: a UBC magnetic method, or the
// Corvex method with magnetic data.
bool uses_magnetic_names(const inversion_definition& d);

// Returns "mag.obs" or "grav.obs".
std::string_view observation_file_name(const inversion_definition& d);

// Returns the inversion program of the method: "maginv3d", "gzinv3d" or "corvex".
std::string_view inversion_program(int32_t method);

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

}  // namespace ostrel::kestrel

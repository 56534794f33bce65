// The inversion methods, each described once: one row of traits per method that the
// checks, the writers and the create command consult in place of comparing method codes.
// Adding a method means adding its enumerator and its row (and fixtures for its files).
// Definition files keep storing the method's code; method_of and code_of convert at the
// file boundary, and a code no row carries survives the round trip unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::kestrel {

// The methods by the code that the definition files store.
enum class inversion_method : int32_t {
  ubc_magnetic_v3 = 0,
  ubc_gravity_v2 = 1,
  ubc_gravity_v3 = 2,
  ubc_magnetic_v4 = 3,
  corvex = 4,
  ubc_gravity_v5 = 5,
  ubc_magnetic_v5 = 6,
};

inline constexpr inversion_method method_of(int32_t code) {
  return static_cast<inversion_method>(code);
}
inline constexpr int32_t code_of(inversion_method method) { return static_cast<int32_t>(method); }

// What a method inverts: the UBC magnetic or gravity programs, or Corvex, which inverts
// magnetic or gravity data by the kind of its first data type.
enum class method_family { magnetic, gravity, corvex };

// The layout of the inversion program's input file.
enum class input_layout {
  gravity_v2,  // the fixed lines of the UBC gravity V2 program
  ubc,         // the UBC V3 and V4 programs: a restart line first
  ubc_v5,      // the UBC V5 programs: no restart line, two bound lines, smoothing mode
  corvex,      // the Corvex program: data types, background and iterations
};

// The programs of a family and the batch files that run them.
struct family_programs {
  std::string_view program;               // the inversion program and the stem of its files
  std::string_view sensitivity_program;   // the program that computes the sensitivities
  std::string_view run_file;              // the batch file that runs the inversion
  std::string_view sensitivity_run_file;  // the batch file that computes the sensitivities
};

// By method_family: every method of a family runs the same programs.
inline constexpr std::array<family_programs, 3> programs_by_family{{
    {"maginv3d", "magsen3d", "run_maginv3d.bat", "run_magsen3d.bat"},
    {"gzinv3d", "gzsen3d", "run_gzinv3d.bat", "run_gzsen3d.bat"},
    {"corvex", "pelorus", "run_corvex.bat", "run_pelorus.bat"},
}};
static_assert(programs_by_family[static_cast<std::size_t>(method_family::corvex)].program ==
              "corvex");

struct method_traits {
  inversion_method method;
  std::string_view list_text;  // the text of the method list
  method_family family;
  int version;                         // the program version; 0 for Corvex
  input_layout layout;                 // the layout of the inversion input file
  std::string_view sensitivity_input;  // the sensitivity program's input file; "" for none
  std::string_view weights_input;      // the weighting program's input file; "" for none
  int bounds_boxes;                    // the bounds boxes the checks read: 0, 1 or 2 (lower, upper)
  bool bounds_line;         // the input file has one bounds line (V5: the two bound lines)
  bool misfit_tolerance;    // the misfit tolerance box is read
  bool alpha_s_required;    // the alpha s box must hold a value of 0 or more
  bool tiles_carry_bounds;  // tile extraction lines carry a bounds model

  constexpr const family_programs& programs() const {
    return programs_by_family[static_cast<std::size_t>(family)];
  }
};

// Every method, in the order of the method list.
inline constexpr std::array<method_traits, 7> inversion_methods{{
    {.method = inversion_method::ubc_magnetic_v3,
     .list_text = "1: UBC Magnetic V3",
     .family = method_family::magnetic,
     .version = 3,
     .layout = input_layout::ubc,
     .sensitivity_input = "magsen3d.inp",
     .weights_input = "",
     .bounds_boxes = 0,
     .bounds_line = false,
     .misfit_tolerance = true,
     .alpha_s_required = true,
     .tiles_carry_bounds = false},
    {.method = inversion_method::ubc_magnetic_v4,
     .list_text = "2: UBC Magnetic V4",
     .family = method_family::magnetic,
     .version = 4,
     .layout = input_layout::ubc,
     .sensitivity_input = "magsen3d.inp",
     .weights_input = "",
     .bounds_boxes = 1,
     .bounds_line = true,
     .misfit_tolerance = true,
     .alpha_s_required = true,
     .tiles_carry_bounds = true},
    {.method = inversion_method::ubc_magnetic_v5,
     .list_text = "3: UBC Magnetic V5",
     .family = method_family::magnetic,
     .version = 5,
     .layout = input_layout::ubc_v5,
     .sensitivity_input = "magsen3d.inp",
     .weights_input = "mag_weights.inp",
     .bounds_boxes = 2,
     .bounds_line = false,
     .misfit_tolerance = true,
     .alpha_s_required = true,
     .tiles_carry_bounds = true},
    {.method = inversion_method::ubc_gravity_v2,
     .list_text = "4: UBC Gravity V2",
     .family = method_family::gravity,
     .version = 2,
     .layout = input_layout::gravity_v2,
     .sensitivity_input = "",
     .weights_input = "",
     .bounds_boxes = 1,
     .bounds_line = false,
     .misfit_tolerance = true,
     .alpha_s_required = true,
     .tiles_carry_bounds = false},
    {.method = inversion_method::ubc_gravity_v3,
     .list_text = "5: UBC Gravity V3",
     .family = method_family::gravity,
     .version = 3,
     .layout = input_layout::ubc,
     .sensitivity_input = "gzsen3d.inp",
     .weights_input = "",
     .bounds_boxes = 1,
     .bounds_line = true,
     .misfit_tolerance = true,
     .alpha_s_required = false,
     .tiles_carry_bounds = true},
    {.method = inversion_method::ubc_gravity_v5,
     .list_text = "6: UBC Gravity V5",
     .family = method_family::gravity,
     .version = 5,
     .layout = input_layout::ubc_v5,
     .sensitivity_input = "gzsen3d.inp",
     .weights_input = "gz_weights.inp",
     .bounds_boxes = 2,
     .bounds_line = false,
     .misfit_tolerance = true,
     .alpha_s_required = true,
     .tiles_carry_bounds = true},
    {.method = inversion_method::corvex,
     .list_text = "7: Ostrel Corvex",
     .family = method_family::corvex,
     .version = 0,
     .layout = input_layout::corvex,
     .sensitivity_input = "pelorus.inp",
     .weights_input = "",
     .bounds_boxes = 1,
     .bounds_line = true,
     .misfit_tolerance = false,
     .alpha_s_required = true,
     .tiles_carry_bounds = true},
}};

// The traits the writers give a code no row carries: the gravity programs and the UBC layout
// without bounds lines. Loading a definition replaces such a code by Corvex.
inline constexpr method_traits unknown_method_traits{.method = inversion_method::ubc_gravity_v3,
                                                     .list_text = "",
                                                     .family = method_family::gravity,
                                                     .version = 0,
                                                     .layout = input_layout::ubc,
                                                     .sensitivity_input = "gzsen3d.inp",
                                                     .weights_input = "",
                                                     .bounds_boxes = 0,
                                                     .bounds_line = false,
                                                     .misfit_tolerance = true,
                                                     .alpha_s_required = true,
                                                     .tiles_carry_bounds = true};

// Returns the row of the method, or nullptr for a code no row carries.
const method_traits* find_method(inversion_method method);

// Returns the row of the method, or unknown_method_traits for a code no row carries.
const method_traits& traits_of(inversion_method method);

// Returns the list position of a method, or -1 for a code no row carries.
int inversion_method_position(inversion_method method);

// Returns true for the UBC magnetic methods; for the UBC V5 methods.
bool is_ubc_magnetic(inversion_method method);
bool is_v5_method(inversion_method method);

}  // namespace ostrel::kestrel

/*
 * Finds a method's row in the inversion_methods table by a linear search and derives from it the
 * traits, the list position, and the family and layout tests. Each function has its own fallback
 * for a code that no row carries.
 */
#include "kestrel/definition/inversion_methods.h"

namespace ostrel::kestrel {

const method_traits* find_method(inversion_method method) {
  for (const method_traits& row : inversion_methods)
    if (row.method == method) return &row;
  return nullptr;
}

const method_traits& traits_of(inversion_method method) {
  const method_traits* row = find_method(method);
  return row ? *row : unknown_method_traits;
}

int inversion_method_position(inversion_method method) {
  const method_traits* row = find_method(method);
  // The position is the row's offset in the array, which follows list order, not the code;
  // ubc_gravity_v2, code 1, is at position 3.
  return row ? static_cast<int>(row - inversion_methods.data()) : -1;
}

bool is_ubc_magnetic(inversion_method method) {
  const method_traits* row = find_method(method);
  return row && row->family == method_family::magnetic;
}

bool is_v5_method(inversion_method method) {
  const method_traits* row = find_method(method);
  return row && row->layout == input_layout::ubc_v5;
}

}  // namespace ostrel::kestrel

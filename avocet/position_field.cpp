/*
 * Tries one decimal, then two, and so on up to six, and keeps the first text whose printed digits
 * read back within half a micrometre of the value; when none does, it keeps the six-decimal text.
 */
#include "avocet/position_field.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "fortio/edit_fields.h"

namespace ostrel::avocet {

std::string position_field(double value, int width) {
  // Positions are held to the micrometre (mesh_refinement.h).
  constexpr int kMostDecimals = 6;
  std::string text;
  for (int decimals = 1; decimals <= kMostDecimals; ++decimals) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (end.ec != std::errc()) return fortio::Record().f(value, width, 1).str();
    const int needed = static_cast<int>(end.ptr - digits) + 1;
    text = fortio::Record().f(value, std::max(width, needed), decimals).str();
    double back = 0;
    const auto read = std::from_chars(digits, end.ptr, back);
    // For 8500206.25, one decimal misses by 0.05, so the loop stops at two.
    if (read.ec == std::errc() && std::fabs(back - value) < 5.0e-7) break;
  }
  return text;
}

}  // namespace ostrel::avocet

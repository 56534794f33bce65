#include "numtext/fixed_decimals.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ostrel {

namespace {

constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t whole_powers[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

}  // namespace

char* write_fixed_decimals(char* out, double value, int decimals) {
  const double magnitude = std::fabs(value);
  // Below 2^51 the product's grid holds the half, so the part after its point compares
  // with a half exactly; beyond it (and for NaN) the general routine writes the text.
  constexpr double exact_limit = 2251799813685248.0;  // 2^51
  if (decimals < 0 || decimals > 8 || !(magnitude * powers[decimals] < exact_limit))
    return std::to_chars(out, out + max_fixed_decimals_text, value, std::chars_format::fixed,
                         decimals)
        .ptr;
  // The exact product is product + error: the error of one multiplication is a double.
  const double scale = powers[decimals];
  const double product = magnitude * scale;
  const double error = std::fma(magnitude, scale, -product);
  const double below = std::floor(product);
  const double part = product - below;  // exact, a multiple of the product's grid
  std::uint64_t whole = static_cast<std::uint64_t>(below);
  // The part is a half, or at least one step of the grid away from it, while the error is
  // at most half a step: only at a half does the error (or, without one, evenness) decide.
  // A part of 0 with an error below it still rounds to `below`.
  if (part > 0.5 || (part == 0.5 && (error > 0 || (error == 0 && whole % 2 == 1)))) ++whole;
  if (std::signbit(value)) *out++ = '-';
  const std::uint64_t power = whole_powers[decimals];
  out = std::to_chars(out, out + 20, whole / power).ptr;
  if (decimals == 0) return out;
  *out++ = '.';
  std::uint64_t fraction = whole % power;
  for (int i = decimals - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + decimals;
}

}  // namespace ostrel

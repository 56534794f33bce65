/*
 * Finds the first few decimal digits of a positive double with one multiplication by a tabled
 * power of ten, estimating the decimal exponent from the binary one and correcting it by at most
 * one step. The power table is built once, on first use, from std::pow. A result is refused where
 * the product's error could change it. The two writers fill digits from a table of two-character
 * pairs "00" to "99".
 */
#include "numtext/leading_digits.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace ostrel {
namespace {

constexpr int kLeastPower = -300;
constexpr int kGreatestPower = 300;
constexpr int kMostDigits = 7;
constexpr double kMargin = 5e-8;

// Powers of ten within an ulp (glibc's pow is correctly rounded).
const std::array<double, kGreatestPower - kLeastPower + 1>& powers_of_ten() {
  static const auto table = [] {
    std::array<double, kGreatestPower - kLeastPower + 1> t{};
    for (int k = kLeastPower; k <= kGreatestPower; ++k)
      t[static_cast<std::size_t>(k - kLeastPower)] = std::pow(10.0, k);
    return t;
  }();
  return table;
}

constexpr std::array<double, kMostDigits + 1> kWhole = {1,     10,     100,     1000,
                                                        10000, 100000, 1000000, 10000000};

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

bool leading_digits(double magnitude, int count, LeadingDigits& out) {
  if (count < 1 || count > kMostDigits || !(magnitude > 0) || !std::isfinite(magnitude))
    return false;
  // The binary exponent gives the decimal one to within one.
  const int binary =
      static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
  // Example: 1234.7 has binary exponent 10, and 10 x 78913 = 789130 shifted right by 18 gives 3.
  int exponent = (binary * 78913) >> 18;  // floor(binary * log10(2))
  // The table reaches 10^-300..10^300, and keeping 10 away from each end leaves the index inside
  // it after the correction by one.
  if (exponent < kLeastPower + 10 || exponent > kGreatestPower - 10) return false;
  const auto& powers = powers_of_ten();
  const double low = kWhole[static_cast<std::size_t>(count - 1)];
  const double high = kWhole[static_cast<std::size_t>(count)];
  // Example, with count 4: the factor is 10^(4-1-3) = 1, so scaled is 1234.7, which lies from 1000
  // up to 10000; digits become 1234, rest is 0.7, and round_up is true.
  double scaled = magnitude * powers[static_cast<std::size_t>(count - 1 - exponent - kLeastPower)];
  if (scaled >= high) {
    ++exponent;
    scaled = magnitude * powers[static_cast<std::size_t>(count - 1 - exponent - kLeastPower)];
  } else if (scaled < low) {
    --exponent;
    scaled = magnitude * powers[static_cast<std::size_t>(count - 1 - exponent - kLeastPower)];
  }
  // The product can still round onto a boundary after one correction.
  if (scaled < low || scaled >= high) return false;
  const auto digits = static_cast<std::uint32_t>(scaled);
  const double rest = scaled - digits;
  if (rest < kMargin || rest > 1 - kMargin || std::fabs(rest - 0.5) < kMargin) return false;
  out.digits = digits;
  out.exponent = exponent;
  out.round_up = rest > 0.5;
  return true;
}

char* write_exponent_digits(char* out, int magnitude) {
  if (magnitude >= 100) {
    *out++ = static_cast<char>('0' + magnitude / 100);
    magnitude %= 100;
  }
  // Example: 7 writes "07"; 123 writes "1" and then "23".
  std::memcpy(out, kPairs + 2 * magnitude, 2);
  return out + 2;
}

void write_digits(char* out, std::uint32_t value, int count) {
  char* p = out + count;
  // Pairs fill from the end, and an odd count leaves one leading digit: 1234567 with count 7 gives
  // 67, 45, 23 and then 1.
  while (count >= 2) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (value % 100), 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) *--p = static_cast<char>('0' + value % 10);
}

}  // namespace ostrel

#include "kestrel/images/float_samples.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ostrel::images {

namespace {

constexpr float empty_limit = -1.0e32f;  // a sample at or below it is empty
constexpr float empty_node = -1.0e32f;
constexpr float infinity = std::numeric_limits<float>::infinity();

// Float order as unsigned order, for a binary search over the floats.
std::uint32_t order_key(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}
float from_key(std::uint32_t key) {
  const std::uint32_t bits = key & 0x80000000u ? key & 0x7FFFFFFFu : ~key;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool near_null(float v, float null_value) {
  return std::abs(double(v) - double(null_value)) <= 0.1;
}

// The first node equal to zero: its sign is the one a running min or max keeps. Empty
// nodes are -1.0E32, so only valid samples can match.
float first_zero(const float* nodes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (nodes[i] == 0) return nodes[i];
  return 0.0f;
}

// Four lanes at a time in the compiler's portable vector types (SSE2 on x86-64), with the
// selections made by bit masks; the tail goes one sample at a time the same way.
using floats4 = float __attribute__((vector_size(16)));
using bits4 = std::uint32_t __attribute__((vector_size(16)));

template <bool swap>
bits4 load(const float* in) {
  bits4 b;
  std::memcpy(&b, in, 16);
  if constexpr (swap) b = (b >> 24) | ((b >> 8) & 0xFF00u) | ((b << 8) & 0xFF0000u) | (b << 24);
  return b;
}

bits4 as_bits(floats4 v) {
  bits4 b;
  std::memcpy(&b, &v, 16);
  return b;
}
floats4 as_floats(bits4 b) {
  floats4 v;
  std::memcpy(&v, &b, 16);
  return v;
}
floats4 select(bits4 mask, floats4 yes, floats4 no) {
  return as_floats((mask & as_bits(yes)) | (~mask & as_bits(no)));
}

template <bool swap>
SampleRange convert(const float* in, float* out, std::size_t n, const NullBand& null) {
  const floats4 limit = {empty_limit, empty_limit, empty_limit, empty_limit};
  const floats4 high_limit = {infinity, infinity, infinity, infinity};
  const floats4 empty = limit, plus = high_limit, minus = -high_limit;
  const floats4 null_low = {null.low, null.low, null.low, null.low};
  const floats4 null_high = {null.high, null.high, null.high, null.high};
  bits4 count = {0, 0, 0, 0};
  floats4 low = plus, high = minus;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const floats4 v = as_floats(load<swap>(in + i));
    // A comparison gives all ones where it holds; NaN fails the first two.
    const bits4 good =
        (bits4)((v > limit) & (v < high_limit)) & ~(bits4)((v >= null_low) & (v <= null_high));
    const floats4 node = select(good, v, empty);
    std::memcpy(out + i, &node, 16);
    count -= good;  // all ones is -1
    const floats4 for_low = select(good, v, plus), for_high = select(good, v, minus);
    low = select((bits4)(for_low < low), for_low, low);
    high = select((bits4)(for_high > high), for_high, high);
  }
  SampleRange r;
  r.low = infinity, r.high = -infinity;
  for (int lane = 0; lane < 4; ++lane) {
    r.valid += count[lane];
    r.low = low[lane] < r.low ? low[lane] : r.low;
    r.high = high[lane] > r.high ? high[lane] : r.high;
  }
  for (; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, in + i, 4);
    if constexpr (swap) bits = __builtin_bswap32(bits);
    float v;
    std::memcpy(&v, &bits, 4);
    const bool good = v > empty_limit && v < infinity && !(v >= null.low && v <= null.high);
    out[i] = good ? v : empty_node;
    if (!good) continue;
    ++r.valid;
    r.low = v < r.low ? v : r.low;
    r.high = v > r.high ? v : r.high;
  }
  return r;
}

}  // namespace

NullBand null_band(float null_value, bool has_null) {
  if (!has_null || !std::isfinite(null_value)) return {infinity, -infinity};
  // The band is an interval of floats around the value: its ends found by binary search
  // over the float order with the exact test a sample-by-sample loop would make.
  const std::uint32_t centre = order_key(null_value);
  std::uint32_t below = order_key(-std::numeric_limits<float>::max()), above = centre;
  while (below < above) {  // the lowest key that is near
    const std::uint32_t middle = below + (above - below) / 2;
    if (near_null(from_key(middle), null_value))
      above = middle;
    else
      below = middle + 1;
  }
  const float low = from_key(below);
  below = centre, above = order_key(std::numeric_limits<float>::max());
  while (below < above) {  // the highest key that is near
    const std::uint32_t middle = below + (above - below + 1) / 2;
    if (near_null(from_key(middle), null_value))
      below = middle;
    else
      above = middle - 1;
  }
  return {low, from_key(below)};
}

void SampleRange::add(const SampleRange& later) {
  if (later.valid == 0) return;
  if (valid == 0) {
    *this = later;
    return;
  }
  valid += later.valid;
  low = later.low < low ? later.low : low;
  high = later.high > high ? later.high : high;
}

SampleRange convert_samples(const float* in, float* out, std::size_t n, bool swap,
                            const NullBand& null) {
  SampleRange r = swap ? convert<true>(in, out, n, null) : convert<false>(in, out, n, null);
  if (r.valid == 0) return SampleRange{};
  // Lanes meet in no set order, so a zero extreme takes the sign of its first occurrence.
  if (r.low == 0 || r.high == 0) {
    const float zero = first_zero(out, n);
    if (r.low == 0) r.low = zero;
    if (r.high == 0) r.high = zero;
  }
  return r;
}

}  // namespace ostrel::images

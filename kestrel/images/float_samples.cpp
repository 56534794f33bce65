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

// Lanes of the compiler's portable vector types, with the selections made by bit masks:
// eight at a time where the processor has AVX2, four (SSE2, every x86-64) otherwise; the
// tail goes one sample at a time the same way. Only comparisons and selections, so both
// widths give the same nodes, count and range.
template <int lanes>
struct wide;
template <>
struct wide<4> {
  using floats = float __attribute__((vector_size(16)));
  using bits = std::uint32_t __attribute__((vector_size(16)));
};
template <>
struct wide<8> {
  using floats = float __attribute__((vector_size(32)));
  using bits = std::uint32_t __attribute__((vector_size(32)));
};

template <int lanes, bool swap>
[[gnu::always_inline]] inline SampleRange convert(const float* in, float* out, std::size_t n,
                                                  const NullBand& null) {
  using floats = typename wide<lanes>::floats;
  using bits = typename wide<lanes>::bits;
  floats limit, high_limit, null_low, null_high;
  for (int lane = 0; lane < lanes; ++lane) {
    limit[lane] = empty_limit, high_limit[lane] = infinity;
    null_low[lane] = null.low, null_high[lane] = null.high;
  }
  const floats empty = limit, plus = high_limit, minus = -high_limit;
  bits count = bits{} & 0u;
  floats low = plus, high = minus;
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    bits b;
    std::memcpy(&b, in + i, sizeof b);
    if constexpr (swap) b = (b >> 24) | ((b >> 8) & 0xFF00u) | ((b << 8) & 0xFF0000u) | (b << 24);
    floats v;
    std::memcpy(&v, &b, sizeof v);
    // A comparison gives all ones where it holds; NaN fails the first two.
    const bits good =
        (bits)((v > limit) & (v < high_limit)) & ~(bits)((v >= null_low) & (v <= null_high));
    const bits node = (good & b) | (~good & (bits)empty);
    std::memcpy(out + i, &node, sizeof node);
    count -= good;  // all ones is -1
    const floats for_low = (floats)((good & b) | (~good & (bits)plus));
    const floats for_high = (floats)((good & b) | (~good & (bits)minus));
    const bits lower = (bits)(for_low < low), higher = (bits)(for_high > high);
    low = (floats)((lower & (bits)for_low) | (~lower & (bits)low));
    high = (floats)((higher & (bits)for_high) | (~higher & (bits)high));
  }
  SampleRange r;
  r.low = infinity, r.high = -infinity;
  for (int lane = 0; lane < lanes; ++lane) {
    r.valid += count[lane];
    r.low = low[lane] < r.low ? low[lane] : r.low;
    r.high = high[lane] > r.high ? high[lane] : r.high;
  }
  for (; i < n; ++i) {
    std::uint32_t word;
    std::memcpy(&word, in + i, 4);
    if constexpr (swap) word = __builtin_bswap32(word);
    float v;
    std::memcpy(&v, &word, 4);
    const bool good = v > empty_limit && v < infinity && !(v >= null.low && v <= null.high);
    out[i] = good ? v : empty_node;
    if (!good) continue;
    ++r.valid;
    r.low = v < r.low ? v : r.low;
    r.high = v > r.high ? v : r.high;
  }
  return r;
}

__attribute__((target("avx2"))) SampleRange convert_eight(const float* in, float* out,
                                                          std::size_t n, bool swap,
                                                          const NullBand& null) {
  return swap ? convert<8, true>(in, out, n, null) : convert<8, false>(in, out, n, null);
}

SampleRange convert_four(const float* in, float* out, std::size_t n, bool swap,
                         const NullBand& null) {
  return swap ? convert<4, true>(in, out, n, null) : convert<4, false>(in, out, n, null);
}

// Asked once, at the first conversion; the features are read first, which a call made from
// a static constructor would need.
bool has_avx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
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
                            const NullBand& null, SampleLanes lanes) {
  SampleRange r = lanes == SampleLanes::widest && has_avx2() ? convert_eight(in, out, n, swap, null)
                                                             : convert_four(in, out, n, swap, null);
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

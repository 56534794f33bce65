/*
 * Checks convert_samples, the block conversion of raw float samples into grid nodes. Any sample
 * that is not finite, is at or below -1.0e32, or falls within 0.1 of the no-data value becomes
 * -1.0e32. The conversion also returns the count and extremes of the remaining samples. A plain
 * sample-by-sample reference defines the expected result. expect_same runs the conversion for both
 * lane widths and both byte orders and demands bit-identical nodes and extremes. The two tests
 * feed it band-edge values, signed zeros, NaNs and random samples around several no-data values.
 */
#include "kestrel/images/float_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace ostrel::images {
namespace {

// Comparing bit patterns tells 0.0 from -0.0 and lets NaN results compare, which == on floats
// would not.
std::uint32_t bits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// The sample-by-sample loop the block conversion must equal, byte for byte.
struct Reference {
  std::vector<float> nodes;
  SampleRange range;
};
// The no-data test is done in double, so the band edges are null ± 0.1 exactly rather than rounded
// to float.
Reference reference(const std::vector<float>& samples, float null_value, bool has_null) {
  Reference r;
  bool any = false;
  for (float v : samples) {
    if (!std::isfinite(v) || v <= -1.0e32f ||
        (has_null && std::abs(double(v) - double(null_value)) <= 0.1)) {
      r.nodes.push_back(-1.0e32f);
      continue;
    }
    r.nodes.push_back(v);
    // std::min and std::max return their first argument when the two compare equal, so between 0.0
    // and -0.0 the earlier sample wins.
    r.range.low = any ? std::min(r.range.low, v) : v;
    r.range.high = any ? std::max(r.range.high, v) : v;
    any = true;
    ++r.range.valid;
  }
  return r;
}

void expect_same(const std::vector<float>& samples, float null_value, bool has_null) {
  const Reference want = reference(samples, null_value, has_null);
  // The band is computed once from the no-data value and reused by all four conversions.
  const NullBand band = null_band(null_value, has_null);
  for (const auto& [lanes, swap] : {std::pair{SampleLanes::widest, false},
                                    {SampleLanes::widest, true},
                                    {SampleLanes::four, false},
                                    {SampleLanes::four, true}}) {
    SCOPED_TRACE(lanes == SampleLanes::four ? "four lanes" : "widest lanes");
    SCOPED_TRACE(swap ? "big-endian" : "little-endian");
    std::vector<float> stored = samples, nodes(samples.size());
    if (swap)
      for (float& v : stored) {
        const std::uint32_t b = __builtin_bswap32(bits_of(v));
        std::memcpy(&v, &b, 4);
      }
    const SampleRange got =
        convert_samples(stored.data(), nodes.data(), nodes.size(), swap, band, lanes);
    ASSERT_EQ(got.valid, want.range.valid);
    for (std::size_t i = 0; i < nodes.size(); ++i)
      ASSERT_EQ(bits_of(nodes[i]), bits_of(want.nodes[i])) << "sample " << i << " " << samples[i];
    // With no valid samples the reference leaves low and high unset, so only the count and nodes
    // are compared.
    if (want.range.valid == 0) continue;
    EXPECT_EQ(bits_of(got.low), bits_of(want.range.low)) << got.low;
    EXPECT_EQ(bits_of(got.high), bits_of(want.range.high)) << got.high;
  }
}

TEST(FloatSamples, EdgeSamplesConvertAsOneByOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float null = -9999.0f;
  // The no-data band's edges: the floats either side of null - 0.1 and null + 0.1.
  const float below = static_cast<float>(double(null) - 0.1),
              above = static_cast<float>(double(null) + 0.1);
  std::vector<float> edges = {nan,
                              inf,
                              -inf,
                              -1.0e32f,
                              std::nextafter(-1.0e32f, 0.0f),
                              -0.0f,
                              0.0f,
                              1.5f,
                              null,
                              std::nextafter(below, -inf),
                              below,
                              std::nextafter(below, inf),
                              std::nextafter(above, -inf),
                              above,
                              std::nextafter(above, inf),
                              -2.5f,
                              0.0f,
                              -0.0f,
                              3e38f};
  // Every length from 0 to the edges' count runs the lane body and the tail of each width.
  for (std::size_t n = 0; n <= edges.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<float> part(edges.begin(), edges.begin() + n);
    expect_same(part, null, true);
    expect_same(part, null, false);
  }
  // A zero extreme keeps the sign of its first occurrence, whichever lane holds it.
  expect_same({5, 5, 0.0f, 5, 5, -0.0f, 5, 5}, null, true);
  expect_same({-5, -5, -0.0f, -5, -5, 0.0f, -5, -5}, null, true);
  // All NaN: every node becomes -1.0e32 and the valid count is 0.
  expect_same({nan, nan, nan, nan, nan}, null, true);
}

TEST(FloatSamples, NoDataBandMatchesTheDoubleTestForAwkwardValues) {
  // A fixed seed makes the random samples the same on every run.
  std::mt19937 random(7);
  // These no-data values cover float spacing from far finer than 0.1 (near 0 and 1e-12) to far
  // coarser (1e7 and -3.4e38).
  for (const float null : {0.0f, -9999.0f, 1.0e-12f, -32767.0f, 0.05f, 1.0e7f, -3.4e38f}) {
    SCOPED_TRACE(null);
    std::vector<float> samples;
    std::uniform_real_distribution<float> spread(-0.3f, 0.3f);
    for (int i = 0; i < 2000; ++i) samples.push_back(null + spread(random));
    // Walk across both edges float by float.
    for (const double edge : {double(null) - 0.1, double(null) + 0.1}) {
      float f = static_cast<float>(edge);
      // Stepping 5 floats down and then pushing 11 consecutive floats covers the 5 below the
      // nearest float to the edge, that float, and the 5 above it.
      for (int k = 0; k < 5; ++k) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
      for (int k = 0; k < 11; ++k, f = std::nextafter(f, std::numeric_limits<float>::infinity()))
        samples.push_back(f);
    }
    expect_same(samples, null, true);
  }
}

}  // namespace
}  // namespace ostrel::images

// Float samples of a GeoTIFF turned into grid nodes a block at a time, without a branch
// per sample: byte order, finiteness and the no-data value become masks, and the range and
// count of valid samples are reduced over the block. The result equals a sample-by-sample
// loop exactly: the same nodes, the same count, and the same range (a zero minimum or
// maximum keeps the sign of the first such sample, as a running min and max would).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::images {

// The floats taken for the no-data value: those within 0.1 of it (measured in double
// precision); empty (low above high) when there is no no-data value.
struct NullBand {
  float low, high;
};
NullBand null_band(float null_value, bool has_null);

// The valid samples of a block: how many, and their range when there is any.
struct SampleRange {
  std::int64_t valid = 0;
  float low = 0, high = 0;

  // Adds a later block's range, as a running min and max over both would be.
  void add(const SampleRange& later);
};

// How many samples a step takes: eight where the processor has AVX2, else four; `four`
// forces the narrower road (the tests check both give the same result).
enum class SampleLanes { widest, four };

// Converts n samples (bytes reversed first when `swap`) into nodes: a sample that is not
// finite, at or below -1.0E32, or in the no-data band becomes -1.0E32. `in` and `out` may
// be the same array.
SampleRange convert_samples(const float* in, float* out, std::size_t n, bool swap,
                            const NullBand& null, SampleLanes lanes = SampleLanes::widest);

}  // namespace ostrel::images

// The scattered points the gridding benchmarks grid: random positions over a square, each
// with the value of a smooth surface there, written as the float triples MINC reads.
#pragma once

#include <filesystem>
#include <random>
#include <vector>

#include "fileio/byte_file.h"

namespace ostrel::bench {

// Writes `count` points drawn with `seed` uniformly over 0..side along x and y, each with
// surface(x, y) as its value.
template <typename Surface>
void write_scattered_points(const std::filesystem::path& path, int count, float side, unsigned seed,
                            Surface surface) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> along(0.0f, side);
  std::vector<float> records;
  records.reserve(3 * static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    const float x = along(random), y = along(random);
    records.insert(records.end(), {x, y, surface(x, y)});
  }
  ByteFile file(path, ByteFile::Mode::create);
  file.write(records.data(), records.size() * 4);
  file.close();
}

}  // namespace ostrel::bench

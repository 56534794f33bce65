#include "numlib/grid_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "numlib/colour_ramp.h"
#include "numlib/gridding_adapters.h"
#include "tests/support/test_support.h"

namespace ostrel::numlib {
namespace {

template <typename T>
T at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Pixel (column, row from the top) of a bottom-up 24-bit BMP as r, g, b.
std::vector<int> pixel(const std::string& bmp, int column, int row_from_top) {
  const int width = at<std::int32_t>(bmp, 18), height = at<std::int32_t>(bmp, 22);
  const int row_bytes = (width * 3 + 3) / 4 * 4;
  const std::size_t p = at<std::uint32_t>(bmp, 10) +
                        static_cast<std::size_t>(height - 1 - row_from_top) * row_bytes +
                        3 * column;
  return {static_cast<unsigned char>(bmp[p + 2]), static_cast<unsigned char>(bmp[p + 1]),
          static_cast<unsigned char>(bmp[p])};
}

TEST(GridBitmap, DrawsTheGridNorthUpOnePixelANode) {
  test::ScratchFolder folder;
  // 5 x 3 nodes from the south: the south row low (with one null), the north row high.
  const std::vector<float> g = {0, 0, 0, 0, -99, 5, 5, 5, 5, 5, 10, 10, 10, 10, 10};
  const std::string grid = (folder / "g.grd").string(), bmp = (folder / "g.bmp").string();
  float low, high;
  std::int32_t status = -1;
  GEOOUT(grid.data(), static_cast<std::int32_t>(grid.size()), 0, 5, 3, g.data(), 1, 0.f, 0.f, 1.f,
         1.f, -99.f, 1, low, high, status);
  ASSERT_EQ(status, 0);
  const std::int32_t table[] = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // blue, green, red
  for (const int mapping : {1, 2}) {
    std::vector<std::int32_t> map(4096);
    for (int i = 0; i < 4096; ++i) map[i] = i + 1;  // an equalised map that changes nothing
    GRID_TO_BMP(grid.data(), static_cast<std::int32_t>(grid.size()), bmp.data(),
                static_cast<std::int32_t>(bmp.size()), "", 0, mapping, 0.0, 10.0, map.data(), 3,
                table, 24, 0, 0.0, status);
    ASSERT_EQ(status, 0);
    const std::string bytes = test::read_file(bmp);
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(at<std::int32_t>(bytes, 18), 5);
    EXPECT_EQ(at<std::int32_t>(bytes, 22), 3);
    EXPECT_EQ(at<std::uint16_t>(bytes, 28), 24);
    EXPECT_EQ(bytes.size(), 54u + 3 * 16);                             // rows padded to 16 bytes
    EXPECT_EQ(pixel(bytes, 0, 0), (std::vector<int>{255, 0, 0}));      // north: high, red
    EXPECT_EQ(pixel(bytes, 2, 1), (std::vector<int>{0, 255, 0}));      // middle
    EXPECT_EQ(pixel(bytes, 0, 2), (std::vector<int>{0, 0, 255}));      // south: low, blue
    EXPECT_EQ(pixel(bytes, 4, 2), (std::vector<int>{255, 255, 255}));  // the null
  }
  // Only 24-bit output, and a grid that cannot be read, fail.
  GRID_TO_BMP(grid.data(), static_cast<std::int32_t>(grid.size()), bmp.data(),
              static_cast<std::int32_t>(bmp.size()), "", 0, 2, 0.0, 10.0, nullptr, 3, table, 8, 0,
              0.0, status);
  EXPECT_EQ(status, -1);
  const std::string none = (folder / "none.grd").string();
  GRIDCOLTAB_TO_BMP(none.data(), static_cast<std::int32_t>(none.size()), bmp.data(),
                    static_cast<std::int32_t>(bmp.size()), "", 0, 2, 0.0, 10.0, nullptr, 3, table,
                    0, nullptr, 0, 0.0, status);
  EXPECT_EQ(status, -1);
}

TEST(ColourRamp, RunsFromBlueThroughGreenToRed) {
  float r, g, b;
  const auto colour = [&](float t, std::int32_t mode = 2) {
    CLCRGB(t, 0.0f, 1.0f, mode, 0, nullptr, r, g, b);
    return std::vector<float>{r, g, b};
  };
  EXPECT_EQ(colour(0.0f), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(colour(0.5f), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(colour(1.0f), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(colour(-3.0f), colour(0.0f));
  EXPECT_EQ(colour(0.25f, 1), (std::vector<float>{0.25f, 0.25f, 0.25f}));
  // Each step along the palette of 236 colours moves the colour, and only a little.
  std::vector<float> previous = colour(0.0f);
  for (int j = 2; j <= 236; ++j) {
    const std::vector<float> now = colour(static_cast<float>(j - 1) / 235.0f);
    float change = 0;
    for (int k = 0; k < 3; ++k) change += std::abs(now[k] - previous[k]);
    EXPECT_GT(change, 0.0f);
    EXPECT_LT(change, 0.05f);
    for (float c : now) EXPECT_TRUE(c >= 0.0f && c <= 1.0f);
    previous = now;
  }
  CLCRGB(1.0f, 0.5f, 0.8f, 2, 0, nullptr, r, g, b);
  EXPECT_FLOAT_EQ(r, 0.4f);
}

}  // namespace
}  // namespace ostrel::numlib

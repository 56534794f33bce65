/*
 * Exercises three small entry points: the library version query, the datum block builder, and the
 * gridding helpers that find an interval in a node list and write a grid file. Results come back
 * through reference or buffer arguments, so each test presets them and checks what the call leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "numlib/datum_block.h"
#include "numlib/gridding_adapters.h"
#include "numlib/library_version.h"
#include "tests/support/test_support.h"

namespace ostrel::numlib {
namespace {

TEST(LibraryVersion, PassesTheStartUpCheck) {
  std::int32_t first = 0, second = 0, third = 0;
  ZARN_DLL_VERSION(first, second, third);
  // Only lower bounds are checked, so any later version still passes.
  EXPECT_GT(first, 0);
  EXPECT_GE(second, 5);
  EXPECT_GT(third, 0);
}

// The real at byte `at` of a datum block.
double real_at(const std::uint8_t* block, int at) {
  double value;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

// Geocentric coordinates moved as the block says: shift + scale times rotation (bytes 56 on,
// row by row) times the point.
std::array<double, 3> transformed(const std::uint8_t* block, std::array<double, 3> p) {
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    double turned = 0;
    // Entry R[i][k] sits at byte 56 + 8 * (3i + k), so the last one, R[2][2], ends at byte 128,
    // where the scale begins.
    for (int k = 0; k < 3; ++k) turned += real_at(block, 56 + 8 * (3 * i + k)) * p[k];
    out[i] = real_at(block, 8 * i) + real_at(block, 128) * turned;
  }
  return out;
}

TEST(DatumBlock, HoldsTheParametersAndAppliesTheTransform) {
  std::uint8_t block[datum_block_bytes];
  // Filling with 0xAB makes any byte DEFINE_DATUM leaves unwritten stand out; the last byte must
  // come back zero.
  std::memset(block, 0xAB, sizeof block);
  // With zero rotation and zero scale change the rotation is the identity and the scale exactly 1,
  // so the point moves only by the shifts.
  DEFINE_DATUM(-87.0, -98.0, -121.0, 0.0, 0.0, 0.0, 0.0, block);
  EXPECT_EQ(real_at(block, 0), -87.0);
  EXPECT_EQ(real_at(block, 2 * 8), -121.0);
  EXPECT_EQ(real_at(block, 128), 1.0);  // the scale
  EXPECT_EQ(block[255], 0);
  const auto moved = transformed(block, {4000000.0, 1000000.0, 4800000.0});
  EXPECT_EQ(moved[0], 4000000.0 - 87.0);
  EXPECT_EQ(moved[1], 1000000.0 - 98.0);
  // One second of arc about z turns x towards y; 1 ppm of scale.
  DEFINE_DATUM(0, 0, 0, 0, 0, 1.0, 1.0, block);
  const auto turned = transformed(block, {6378137.0, 0.0, 0.0});
  // A scale argument of 1.0 is stored as 1 + 1e-6, a part per million.
  EXPECT_NEAR(turned[0], 6378137.0 * (1 + 1e-6), 1e-6);
  EXPECT_NEAR(turned[1], 6378137.0 * (1 + 1e-6) * 4.84813681109536e-6, 1e-6);
}

TEST(GriddingAdapters, LocateIntervalsAndReportAFailedWrite) {
  const double nodes[] = {0.0, 1.0, 2.5, 4.0};
  std::int32_t left = 0, flag = 0;
  // With nodes 0, 1, 2.5, 4, the value 2.6 lies in the third interval: left 3, flag 0. The last
  // node 4.0 gives left 4 with flag 1; a value below the first node gives left 1 with flag -1.
  INTERV(nodes, 4, 2.6, left, flag);
  EXPECT_EQ(left, 3);
  EXPECT_EQ(flag, 0);
  INTERV(nodes, 4, 4.0, left, flag);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(flag, 1);
  INTERV(nodes, 4, -1.0, left, flag);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(flag, -1);

  test::ScratchFolder folder;
  const float g[] = {1, 2, 3, 4};
  float low = 0, high = 0;
  std::int32_t status = 0;
  const std::string bad = (folder / "missing-folder" / "x.grd").string();
  // Writing into a folder that does not exist must come back with status -1.
  GEOOUT(bad.data(), static_cast<std::int32_t>(bad.size()), 0, 2, 2, g, 1, 0.f, 0.f, 1.f, 1.f,
         -1.0e32f, 1, low, high, status);
  EXPECT_EQ(status, -1);
  const std::string good = (folder / "x.grd").string();
  GEOOUT(good.data(), static_cast<std::int32_t>(good.size()), 0, 2, 2, g, 1, 0.f, 0.f, 1.f, 1.f,
         -1.0e32f, 1, low, high, status);
  EXPECT_EQ(status, 0);
  // low and high are the smallest and largest grid values, 1 and 4.
  EXPECT_EQ(low, 1.0f);
  EXPECT_EQ(high, 4.0f);
  // 512 bytes beyond the 16 bytes of the four floats of the 2 by 2 grid.
  EXPECT_EQ(std::filesystem::file_size(good), 512u + 16u);
}

}  // namespace
}  // namespace ostrel::numlib

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "numlib/datum_block.h"
#include "numlib/gridding_adapters.h"
#include "numlib/library_version.h"
#include "numlib/search_path.h"
#include "tests/support/test_support.h"

namespace ostrel::numlib {
namespace {

TEST(LibraryVersion, PassesTheStartUpCheck) {
  std::int32_t first = 0, second = 0, third = 0;
  ZARN_DLL_VERSION(first, second, third);
  EXPECT_GT(first, 0);
  EXPECT_GE(second, 5);
  EXPECT_GT(third, 0);
}

TEST(SearchPath, FindsAProgramOnThePathAndNothingElse) {
  char buffer[256];
  std::memset(buffer, ' ', sizeof buffer);
  const std::int32_t found = FINDFILEINPATH("sh", 2, buffer, 256);
  ASSERT_GT(found, 0);
  EXPECT_EQ(static_cast<std::size_t>(found), std::strlen(buffer));
  EXPECT_TRUE(std::filesystem::is_regular_file(buffer));
  EXPECT_EQ(std::filesystem::path(buffer).filename(), "sh");
  EXPECT_EQ(FINDFILEINPATH("no-such-program-anywhere.dll", 28, buffer, 256), 0);
  EXPECT_EQ(FINDFILEINPATH("bin/sh", 6, buffer, 256), 0);
  EXPECT_EQ(FINDFILEINPATH("sh", 2, buffer, 3), 0);  // no room for the path
}

TEST(ByteOrder, ReversesFourBytesInPlace) {
  std::uint32_t value = 0x11223344u;
  REVBYT(&value);
  EXPECT_EQ(value, 0x44332211u);
  float real = 1.5f, copy = real;
  REVBYT(&real);
  REVBYT(&real);
  EXPECT_EQ(real, copy);
}

TEST(DatumBlock, HoldsTheParametersAndAppliesTheTransform) {
  std::uint8_t block[datum_block_bytes];
  std::memset(block, 0xAB, sizeof block);
  DEFINE_DATUM(-87.0, -98.0, -121.0, 0.0, 0.0, 0.0, 0.0, block);
  const DatumTransform t = read_datum_block(block);
  EXPECT_EQ(t.parameters[0], -87.0);
  EXPECT_EQ(t.parameters[2], -121.0);
  EXPECT_EQ(t.scale, 1.0);
  EXPECT_EQ(block[255], 0);
  const auto moved = apply_datum_transform(t, {4000000.0, 1000000.0, 4800000.0});
  EXPECT_EQ(moved[0], 4000000.0 - 87.0);
  EXPECT_EQ(moved[1], 1000000.0 - 98.0);
  // One second of arc about z turns x towards y; 1 ppm of scale.
  DEFINE_DATUM(0, 0, 0, 0, 0, 1.0, 1.0, block);
  const auto turned = apply_datum_transform(read_datum_block(block), {6378137.0, 0.0, 0.0});
  EXPECT_NEAR(turned[0], 6378137.0 * (1 + 1e-6), 1e-6);
  EXPECT_NEAR(turned[1], 6378137.0 * (1 + 1e-6) * 4.84813681109536e-6, 1e-6);
}

TEST(GriddingAdapters, LocateIntervalsAndReportAFailedWrite) {
  const double nodes[] = {0.0, 1.0, 2.5, 4.0};
  std::int32_t left = 0, flag = 0;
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
  GEOOUT(bad.data(), static_cast<std::int32_t>(bad.size()), 0, 2, 2, g, 1, 0.f, 0.f, 1.f, 1.f,
         -1.0e32f, 1, low, high, status);
  EXPECT_EQ(status, -1);
  const std::string good = (folder / "x.grd").string();
  GEOOUT(good.data(), static_cast<std::int32_t>(good.size()), 0, 2, 2, g, 1, 0.f, 0.f, 1.f, 1.f,
         -1.0e32f, 1, low, high, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(low, 1.0f);
  EXPECT_EQ(high, 4.0f);
  EXPECT_EQ(std::filesystem::file_size(good), 512u + 16u);
}

}  // namespace
}  // namespace ostrel::numlib

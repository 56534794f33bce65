// The refinement program's older gridding build beside the current one: its own number
// text, block layout, fixed sweeps and resampler, and the two builds' logs and grids on
// one fixed point set, so that a change in a routine they share cannot silently alter
// either.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "gridding/grid_rotation.h"
#include "gridding/gridding_profile.h"
#include "gridding/minc.h"
#include "gridding/older_grid_rotation.h"
#include "gridding/older_number_text.h"
#include "gridding/section_solver.h"
#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

using test_support::read_grid;
using test_support::write_float_grid;
using test_support::write_points;

TEST(OlderNumberText, FixedUpToItsThresholdThenMantissaAndExponent) {
  const struct {
    float value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {100.0f, 12, 0, "         100"},     // whole numbers without a point
      {-2.5f, 6, 0, "    -3"},             // halves away from zero
      {123456.0f, 12, 4, "   1.2346E+5"},  // at 10^(12-4-3) the exponent form
      {99999.0f, 12, 4, "  99999.0016"},   // just below it, fixed, scaled in single precision
      {0.5f, 12, 4, "      0.5000"},
      {1.05f, 10, 4, "    1.0500"},  // fraction padded with zeros
      {-0.25f, 10, 4, "   -0.2500"},
      {-0.00001f, 10, 4, "    0.0000"},  // no sign when everything rounds away
      {1500.0f, 10, 4, " 1.5000E+3"},
      {123456.0f, 4, 2, "1.23E+5"},  // longer than the field: never cut
      {0.00012f, 4, 2, "0.00"},
      {1.0e9f, 4, 0, "1E+9"},  // a whole number of 1E8 or more
      {120.0f, 4, 0, " 120"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(older::REAL2CHAR(c.value, c.width, c.decimals), c.text)
        << c.value << " " << c.width << "." << c.decimals;
  EXPECT_EQ(older::INT2CHAR(0), "0");
  EXPECT_EQ(older::INT2CHAR(-42), "-42");
}

class OlderBuild : public test_support::InScratchFolder {
 protected:
  // One fixed point set on a 250 x 140 lattice of 2.5 m from (5000, 123456): the surface
  // 100 + 0.3 x - 0.2 y + 0.001 x y (x, y in nodes from the origin) at 3000 scattered
  // places. One block in the current build, two in the older one.
  static void write_fixed_points() {
    write_points("points.bin",
                 test_support::points_from_text(test::data_path("gridding/two_builds/points.txt")));
  }
  static std::int32_t grid_with(const GriddingProfile& profile, std::int32_t ierr = 0,
                                std::int32_t iglog = 1) {
    MincRequest request;
    request.iglog = iglog;
    request.outfil = "out.grd";
    request.datfil = "points.bin";
    request.xoi = 5000.0f;
    request.yoi = 123456.0f;
    request.delxi = 2.5f;
    request.delyi = 2.5f;
    request.nci = 250;
    request.nri = 140;
    float datmin = 0, datmax = 0;
    return test_support::minc_status(request, datmin, datmax, ierr, profile);
  }
};

TEST_F(OlderBuild, BothBuildsKeepTheirOwnLogAndGridOnOneFixedPointSet) {
  write_fixed_points();
  const struct {
    const GriddingProfile& profile;
    const char* log;
    const char* grid;
  } builds[] = {
      {standard_profile(), "gridding/two_builds/standard_minc.log",
       "gridding/two_builds/standard.grd"},
      {older_profile(), "gridding/two_builds/older_minc.log", "gridding/two_builds/older.grd"},
  };
  for (const auto& build : builds) {
    ASSERT_EQ(grid_with(build.profile), 0) << build.log;
    EXPECT_EQ(test::read_file("minc.log"), test::read_file(test::data_path(build.log)))
        << build.log;
    test_support::expect_same_grid("out.grd", test::data_path(build.grid));
  }
}

TEST_F(OlderBuild, EveryBlockRunsItsFixedSweepsWhateverTheCallerAsks) {
  write_fixed_points();
  ASSERT_EQ(grid_with(older_profile(), 1000), 0);  // IERR is output only
  const std::string log = test::read_file("minc.log");
  const std::regex row(R"( +\d+ +\d+ +\S+ +\S+ +(\d+)\r\n)");
  int rows = 0;
  for (auto m = std::sregex_iterator(log.begin(), log.end(), row); m != std::sregex_iterator();
       ++m, ++rows)
    EXPECT_EQ((*m)[1].str(), "120");
  EXPECT_EQ(rows, 2);
  // Numbers too large for their fixed-point field take the exponent form.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\r\n null data +-\d\.\d{3}E\+3\d\r\n)")));
}

TEST_F(OlderBuild, KnowsNoSignedLogarithmicScale) {
  write_fixed_points();
  for (const GriddingProfile* profile : {&older_profile(), &standard_profile()}) {
    ASSERT_EQ(grid_with(*profile, 0, 1), 0);
    const std::string linear = test::read_file("out.grd");
    ASSERT_EQ(grid_with(*profile, 0, 3), 0);
    EXPECT_EQ(test::read_file("out.grd") == linear, profile == &older_profile());
  }
}

TEST_F(OlderBuild, ResamplerTakesTheLastNodeAsStoredAndTheCornerBesideAnEmptyOne) {
  // 3 x 3 source, one empty node at (1, 1) counted from 0.
  write_float_grid("in.grd", 3, 3, {1, 2, 3, 4, -1.0e32f, 6, 7, 8, 9});
  GeorotRequest request;
  request.infile = "in.grd";
  request.outfil = "out.grd";
  request.nci = 3;
  request.nri = 3;
  request.delxo = 0.5f;
  request.delyo = 0.5f;
  request.nco = 6;
  request.nro = 6;
  request.header_range = {1.0f, 9.0f};
  older::GEOROT(request);
  const auto out = read_grid("out.grd");
  EXPECT_EQ(out.header.element_size, 4);
  EXPECT_EQ(out.at(0, 0), 1.0f);      // a node itself
  EXPECT_EQ(out.at(1, 0), 1.0f);      // a corner is empty: the lower-left as stored
  EXPECT_EQ(out.at(4, 4), 9.0f);      // the last column and row: the node
  EXPECT_EQ(out.at(5, 0), 3.0f);      // half a cell beyond the last column: not extrapolated
  EXPECT_EQ(out.at(2, 2), -1.0e32f);  // the empty node itself
  EXPECT_EQ(out.header.minimum, 1.0f);
  EXPECT_EQ(out.header.maximum, 9.0f);
}

}  // namespace
}  // namespace ostrel::gridding

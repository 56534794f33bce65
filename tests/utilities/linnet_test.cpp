/*
 * Tests the linnet program, which copies a model and nulls every cell that reaches into a
 * coordinate box. It also tests its cells_in_box helper, which turns such a box into cell index
 * ranges. Most tests run the program as a process in an InversionFixture and compare its console
 * text and output file with the expected data. Other tests cover prompting, messages that stop the
 * program, Windows-style paths, the density null value and a malformed model.
 */
#include "linnet/linnet.h"

#include "conprog/console.h"
#include "inversion_fixture.h"

using namespace ostrel::test;
using ostrel::conprog::CellBox;
using ostrel::conprog::CoordinateBox;

namespace {

// The nulled region is widened to whole cells. For example, x 1160 to 1210 becomes 1150 to 1250
// because 1210 reaches past the node at 1200 into the next cell. The z box 480 to 495 reaches both
// layers, split at 490, so all of 500 to 470 is nulled.
constexpr const char* kConsole =
    "  This program reads a UBC mesh and model file\n"
    "  and nulls out a region specified by the user\n"
    "  Command line usage is : \n"
    "  Sparrow mesh susin susout xmin xmax ymin ymax zmin zmax\n"
    "\n"
    "\n"
    "  total mesh limits: \n"
    "\n"
    "  x mesh range : 1000.0 1350.0\n"
    "  y mesh range : 2000.0 2120.0\n"
    "  z mesh range : 500.0 470.0\n"
    "\n"
    "  region to be nulled: \n"
    "\n"
    "  x mesh range : 1150.0 1250.0\n"
    "  y mesh range : 2040.0 2080.0\n"
    "  z mesh range : 500.0 470.0\n"
    "  model is mag -1.0\n";

// Compares all six index bounds, so a case fails if any single range end differs.
bool operator==(const CellBox& a, const CellBox& b) {
  return a.IXS == b.IXS && a.IXE == b.IXE && a.IYS == b.IYS && a.IYE == b.IYE && a.IZS == b.IZS &&
         a.IZE == b.IZE;
}

}  // namespace

TEST(Linnet, NullsEveryCellReachingIntoTheBox) {
  InversionFixture inversion;
  const auto result = inversion.run(
      "linnet", {"mesh", "model.sus", "out.sus", "1160", "1210", "2045", "2070", "480", "495"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, kConsole);
  EXPECT_EQ(inversion.file("out.sus"), expected("linnet.sus"));
}

// The answers mix comma and space separators, and each z bound is entered alone on the re-prompt,
// so both forms are read.
TEST(Linnet, AsksForWhatTheCommandLineLeavesOutAndAgainBeyondTheMesh) {
  InversionFixture inversion;
  // The first z maximum lies inside the bottom layer: only z is asked again.
  const auto result = inversion.run(
      "Linnet", {}, "mesh\nmodel.sus\nout.sus\n1160,1210\n2045 2070\n480 485\n480\n495\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The prompts must appear in this exact order. This shows that only the z limits are asked for a
  // second time after the rejection.
  EXPECT_NE(result.out.find(
                "\n Enter name of output susceptability file : "
                "\n Enter x limits of volume to null : "
                "\n Enter y limits of volume to null : "
                "\n Enter z limits of volume to null :   maximum z is smaller than mesh z limit\n"
                "\n Enter z limits of volume to null : \n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(inversion.file("out.sus"), expected("linnet.sus"));
}

// Calls the helper directly on the fixture mesh, without running a process.
TEST(Linnet, CellRangesTakeNoCellBeyondANodeOnTheFace) {
  const auto mesh = ostrel::conprog::read_mesh(data_path("utilities/mesh").string(),
                                               ostrel::conprog::AllocationMessages::Platform);
  const struct {
    CoordinateBox box;
    CellBox cells;
  } cases[] = {
      {{1150, 1200, 2040, 2080, 470, 500}, {3, 4, 2, 3, 1, 2}},  // faces on nodes
      {{1160, 1170, 2045, 2050, 491, 495}, {3, 3, 2, 2, 1, 1}},  // inside one cell
      {{1160, 1170, 2045, 2050, 480, 490},
       {3, 3, 2, 2, 2, 2}},  // z maximum on the node below the top layer
      {{-1e6, 1e6, -1e6, 1e6, -1e6, 1e6}, {1, 6, 1, 4, 1, 2}},  // beyond every side
  };
  // Streaming XS into the failure message identifies which case failed.
  for (const auto& c : cases)
    EXPECT_TRUE(ostrel::linnet::cells_in_box(mesh, c.box) == c.cells) << c.box.XS;
}

// The copy differs from model.sus only in its name, so the name alone switches the null value from
// -1 to -100 and the console line to "not mag".
TEST(Linnet, NullsADensityModelWithMinusOneHundred) {
  InversionFixture inversion;
  std::filesystem::copy_file(inversion / "model.sus", inversion / "model.den");
  const auto result = inversion.run(
      "linnet", {"mesh", "model.den", "out.den", "1000", "1100", "2000", "2040", "490", "500"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.out.ends_with("  model is not mag\n")) << result.out;
  // The first cell lies in the box and is written as -100; the next two values are copied
  // unchanged.
  EXPECT_TRUE(
      inversion.file("out.den").starts_with(" -0.100000E+03\n  0.211000E+00\n  0.112000E+00\n"));
}

// Each case gets a fresh fixture. expect_unchanged then shows that no output file was created,
// including the case where the output name is the input file.
TEST(Linnet, StopsWithItsMessagesAndWritesNothing) {
  const struct {
    std::vector<std::string> arguments;
    const char* last_line;
  } cases[] = {
      {{"mesh", "nomodel"}, "  The specified file does not exist"},
      {{"mesh", "model.sus", "out.sus", "1200", "1100"}, "  x limits are invalid"},
      {{"mesh", "model.sus", "out.sus", "1251", "1300", "2000", "2100", "470", "500"},
       "  minimum x is larger than mesh x limit"},
      {{"mesh", "model.sus", "out.sus", "1000", "1300", "2000", "2100", "470", "489"},
       "  maximum z is smaller than mesh z limit"},
      {{"mesh", "model.sus", "model.sus"},
       "  cannot write 'model.sus': it would replace the input file 'model.sus'"},
  };
  for (const auto& c : cases) {
    InversionFixture inversion;
    const auto result = inversion.run("linnet", c.arguments);
    expect_stopped(result, c.last_line);
    inversion.expect_unchanged();
  }
}

// Paths with backslashes, relative to the parent folder, and limits with decimals still give the
// same nulled model as the first test.
TEST(Linnet, ReadsTheNamesOfWindowsBatchLines) {
  InversionFixture inversion;
  std::filesystem::create_directory(inversion / "tile0101");
  const auto result = inversion.run("linnet",
                                    {"..\\mesh", "..\\model.sus", "tilenull.sus", "1160.00",
                                     "1210.00", "2045.00", "2070.00", "480.000", "495.000"},
                                    {}, "tile0101");
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(inversion.file("tile0101/tilenull.sus"), expected("linnet.sus"));
}

// The third value is not a number. The error names the file, the line and the token, and no
// partial output file is left behind.
TEST(Linnet, AMalformedModelEndsWithAReadError) {
  InversionFixture inversion;
  write_file(inversion / "model.sus", "0.1\n0.2\nabc\n");
  const auto result = inversion.run(
      "linnet", {"mesh", "model.sus", "out.sus", "1160", "1210", "2045", "2070", "480", "495"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            " cannot read the model file 'model.sus', line 3: 'abc' is not a real number\n");
  EXPECT_FALSE(inversion.has("out.sus"));
}

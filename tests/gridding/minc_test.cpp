/*
 * Tests of the MINC gridding run. Each test writes a binary point file into its scratch folder and
 * runs MINC through the grid helper, the library call or the exported routine. It then reads back
 * the grid file and the text log minc.log. The tests cover how closely known fields come back, the
 * exact layout of the log, how ierr sets the iteration limit, the codes and leftovers of failures,
 * the solver counter carried between calls, name parsing, rotation, frame origins, the search
 * radius and bad point values.
 */
#include "gridding/minc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "gridding/gridding_api.h"
#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

using test_support::GridFile;
using test_support::read_grid;
using test_support::scattered_points;
using test_support::scratch_files_in;
using test_support::write_points;

struct Outcome {
  // ierr holds the returned status. grid passes its own ierr_in to minc_status as the iteration
  // count.
  std::int32_t ierr;
  float datmin, datmax;
};

Outcome grid(const MincRequest& request, std::int32_t ierr_in = 0) {
  // The range starts at -5, so a run that does not write it leaves a recognisable value.
  Outcome outcome{0, -5.0f, -5.0f};
  outcome.ierr = test_support::minc_status(request, outcome.datmin, outcome.datmax, ierr_in);
  return outcome;
}

MincRequest request_for(int columns, int rows, std::string_view output = "out.grd") {
  MincRequest request;
  // Every request reads "points.bin"; only the output name and the lattice counts are set, and all
  // other fields stay at MincRequest's defaults.
  request.outfil = output;
  request.nci = columns;
  request.nri = rows;
  request.datfil = "points.bin";
  return request;
}

// At the far corner of a 600 x 600 lattice the plane reaches 2 × 599 + 3 × 599 + 5 = 3000.
float plane(float x, float y) { return 2.0f * x + 3.0f * y + 5.0f; }

class Minc : public test_support::InScratchFolder {};

TEST_F(Minc, ConstantAndPlanarFieldsComeBackAcrossBlockSeams) {
  struct Case {
    const char* name;
    float (*field)(float, float);
    double interior_tolerance;  // nodes 10 or more from the edge
  };
  const Case cases[] = {
      {"constant", [](float, float) { return 7.0f; }, 1.0e-4},
      {"plane", plane, 1.0},  // the range is 3000
  };
  for (const Case& c : cases) {
    // Points fall in [0, 599) on both axes, so data spread over the whole lattice.
    write_points("points.bin", scattered_points(20000, 599.0f, 599.0f, c.field));
    const Outcome outcome = grid(request_for(600, 600));
    ASSERT_EQ(outcome.ierr, 0) << c.name;
    const GridFile result = read_grid("out.grd");
    // The lattice is laid out in 3 x 3 overlapping blocks: the seams lie inside.
    EXPECT_NE(test::read_file("minc.log").find(" sections/tier            3."), std::string::npos);
    double worst = 0.0;
    for (int j = 10; j < 590; ++j)
      for (int i = 10; i < 590; ++i)
        worst = std::max(worst, std::fabs(double(result.at(i, j)) - c.field(float(i), float(j))));
    EXPECT_LE(worst, c.interior_tolerance) << c.name;
    // The reported range must be ordered and must equal the range stored in the header.
    EXPECT_LE(outcome.datmin, outcome.datmax);
    EXPECT_EQ(result.header.minimum, outcome.datmin);
    EXPECT_EQ(result.header.maximum, outcome.datmax);
  }
}

TEST_F(Minc, LogOfASingleBlockRunIsLaidOutColumnByColumn) {
  auto points = scattered_points(400, 49.0f, 39.0f, plane);
  // The shift puts the points on the lattice whose origin is set below, so the log shows a
  // non-zero origin with two decimals.
  for (auto& p : points) {
    p.x += 1000.0f;
    p.y += 2000.5f;
  }
  write_points("points.bin", points);
  MincRequest request = request_for(50, 40);
  request.xoi = 1000.0f;
  request.yoi = 2000.5f;
  request.delxi = 1.0f;
  request.delyi = 1.0f;
  request.radiusi = 0.0f;
  ASSERT_EQ(grid(request).ierr, 0);
  const std::string log = test::read_file("minc.log");
  // The expected log fits total columns = num columns + 2 × half window, here 50 + 2 = 52, as the
  // log in a later test does with 1000 + 2 × 146 = 1292. Every line ends in CRLF.
  const std::string parameters =
      " x origin            1000.00\r\n"
      " y origin            2000.50\r\n"
      " x cell size          1.0000\r\n"
      " y cell size          1.0000\r\n"
      " num columns             50.\r\n"
      " num rows                40.\r\n"
      " z channel                1.\r\n"
      " max chan                 1.\r\n"
      " search radius         0.000\r\n"
      " rotation angle        0.000 \r\n"
      " null data      ************\r\n"
      " half window              1.\r\n"
      " total columns           52.\r\n"
      " total rows              42.\r\n"
      " number tiers             1.\r\n"
      " sections/tier            1.\r\n"
      " columns/block           54.\r\n"
      " rows/block              44.\r\n"
      "\r\n"
      " tier  sect   init err    end err    #iterations\r\n";
  ASSERT_EQ(log.substr(0, parameters.size()), parameters);
  const std::string row = log.substr(parameters.size());
  // One row has 12 characters of tier and section, two 10-wide error fields with a blank between
  // them, 4 blanks, a 3-digit count, a dot and CRLF: 12 + 10 + 1 + 10 + 4 + 3 + 1 + 2 = 43.
  EXPECT_EQ(row.size(), 43u);  // one block, one row
  EXPECT_TRUE(std::regex_match(
      row, std::regex(R"(   1\.    1\. [ 0-9.]{10} [ 0-9.]{10}    [ 0-9]{3}\.\r\n)")))
      << row;
}

TEST_F(Minc, IterationLimitComesFromIerrWhenItIsLargeEnough) {
  // A constant start with a sharp bump relaxes for many sweeps.
  write_points("points.bin", scattered_points(50, 79.0f, 79.0f, [](float x, float) {
                 return x < 40 ? 0.0f : 100.0f;
               }));
  const auto iterations = [](std::int32_t ierr_in) {
    EXPECT_EQ(grid(request_for(80, 80), ierr_in).ierr, 0);
    const std::string log = test::read_file("minc.log");
    // The last row ends in "NNN.\r\n", so the three characters starting six before the end are its
    // iteration count.
    return std::stoi(log.substr(log.size() - 6, 3));
  };
  const int by_default = iterations(0);
  // The default must exceed 40, otherwise the cap of 40 below could not be seen.
  EXPECT_GT(by_default, 40);
  EXPECT_EQ(iterations(31), by_default);  // below 32: the default of 512
  EXPECT_EQ(iterations(40), 40);
}

TEST_F(Minc, FailuresReturnTheirCodeAndLeaveNoFilesBehind) {
  write_points("points.bin", scattered_points(100, 20.0f, 20.0f, plane));
  write_points("nulls.bin", {{1, 1, {-1.0e32f}}, {5, 5, {-1.0e32f}}});
  std::filesystem::create_directory("minc-log-dir");
  struct Case {
    const char* name;
    MincRequest request;
    std::int32_t code;
  };
  // Each case starts from the 20 x 20 request and changes one thing.
  std::vector<Case> cases;
  const auto add = [&](const char* name, std::int32_t code, auto change) {
    MincRequest request = request_for(20, 20);
    change(request);
    cases.push_back({name, request, code});
  };
  add("one-character point file name", -1000, [](MincRequest& r) { r.datfil = "p   "; });
  add("every value null", -1002, [](MincRequest& r) { r.datfil = "nulls.bin"; });
  add("no point on the lattice", -1002, [](MincRequest& r) { r.xoi = 1000.0f; });
  add("narrow lattice in several blocks", -999, [](MincRequest& r) {
    r.nci = 5;
    r.nri = 3000;
  });
  add("more than 3600 blocks", -2, [](MincRequest& r) {
    r.nci = 20000;
    r.nri = 20000;
  });
  add("no columns", -999, [](MincRequest& r) { r.nci = 0; });
  add("more columns than blocks can hold", -2, [](MincRequest& r) { r.nci = 2147483647; });
  add("more rows than blocks can hold", -2, [](MincRequest& r) {
    r.nri = 2147483600;
    r.radiusi = 1.0e9f;
  });
  add("channel beyond the record", -1000, [](MincRequest& r) { r.izchani = 2; });
  add("missing point file", -1015, [](MincRequest& r) { r.datfil = "missing.bin"; });
  add("output folder missing", -1015, [](MincRequest& r) { r.outfil = "no/such/out.grd"; });
  add("rotated, output folder missing", -1015, [](MincRequest& r) {
    r.outfil = "no/such/out.grd";
    r.grdrot = 30.0f;
  });
  // Whatever the code, the range stays untouched, no grid and no "~" scratch file remain, and the
  // log has still been written.
  for (const Case& c : cases) {
    float datmin = 3.0f, datmax = 4.0f;
    EXPECT_EQ(test_support::minc_status(c.request, datmin, datmax), c.code) << c.name;
    EXPECT_EQ(datmin, 3.0f) << c.name;
    EXPECT_EQ(datmax, 4.0f) << c.name;
    EXPECT_FALSE(std::filesystem::exists("out.grd")) << c.name;
    EXPECT_TRUE(scratch_files_in(here()).empty()) << c.name;
    EXPECT_TRUE(std::filesystem::exists("minc.log")) << c.name;
  }
  // A log that cannot be created stops the run before anything else.
  std::filesystem::remove("minc.log");
  // A folder named minc.log occupies the place where the log would be created.
  std::filesystem::create_directory("minc.log");
  EXPECT_EQ(grid(request_for(20, 20)).ierr, -1015);
  EXPECT_FALSE(std::filesystem::exists("out.grd"));
}

// A failed file call names the file, and the solver counter comes back as far as the run
// took it, so that the next call goes on from there.
TEST_F(Minc, AFailedFileCallNamesTheFileAndLeavesTheSolverCounter) {
  write_points("points.bin", scattered_points(3000, 299.0f, 199.0f, [](float x, float y) {
                 return std::sin(x * 0.05f) * 100.0f + 0.3f * y;
               }));
  MincRequest request = request_for(150, 100);
  request.delxi = request.delyi = 2.0f;
  std::int32_t after_grid = 0;
  // The first call succeeds and leaves the counter where the run took it, not at 0.
  MINC(request, after_grid);
  request.outfil = "no/such/out.grd";
  std::int32_t after_failure = 0;
  try {
    MINC(request, after_failure);
    ADD_FAILURE() << "a grid was written into a missing folder";
  } catch (const MincFailure& failure) {
    EXPECT_EQ(failure.code(), -1015);
    EXPECT_TRUE(failure.file_failed());
    EXPECT_EQ(failure.file().parent_path(), "no/such");
    EXPECT_NE(std::string(failure.what()).find("'no/such/"), std::string::npos) << failure.what();
  }
  EXPECT_NE(after_grid, 0);
  // The run that fails on its output leaves the counter at the same value as the successful run.
  EXPECT_EQ(after_failure, after_grid);
}

TEST_F(Minc, PointFileNameEndsAtNulOrTrailingBlanks) {
  write_points("tmpdat.tmp", scattered_points(300, 29.0f, 29.0f, plane));
  // The first name is 17 characters long, with a NUL after the name; the second is padded with
  // blanks. Both must give byte-identical grids.
  const std::string with_nul("tmpdat.tmp\0      ", 17);
  MincRequest request = request_for(30, 30, "a.grd");
  request.datfil = with_nul;
  ASSERT_EQ(grid(request).ierr, 0);
  request.outfil = "b.grd";
  request.datfil = "tmpdat.tmp       ";
  ASSERT_EQ(grid(request).ierr, 0);
  EXPECT_EQ(test::read_file("a.grd"), test::read_file("b.grd"));
}

TEST_F(Minc, RotationByMultiplesOf90OrBelow2DegreesGridsUnrotated) {
  write_points("points.bin", scattered_points(2000, 79.0f, 59.0f, [](float x, float y) {
                 return std::sin(x / 9) * y;
               }));
  ASSERT_EQ(grid(request_for(80, 60, "plain.grd")).ierr, 0);
  const std::string plain = test::read_file("plain.grd");
  // Each angle must give a file byte for byte identical to the unrotated run, header included.
  for (const float angle : {90.0f, 180.0f, -270.0f, 1.5f, 361.0f}) {
    MincRequest request = request_for(80, 60, "turned.grd");
    request.grdrot = angle;
    ASSERT_EQ(grid(request).ierr, 0) << angle;
    EXPECT_EQ(test::read_file("turned.grd"), plain) << angle;
  }
}

// Points and lattice measured from a frame grid as they do from zero: the same nodes, and
// the header and the log place the lattice at the frame plus its origin in 64 bits.
TEST_F(Minc, AFrameMovesOnlyThePlacedOrigin) {
  write_points("points.bin", scattered_points(2000, 79.0f, 59.0f, [](float x, float y) {
                 return std::sin(x / 9) * y;
               }));
  // 8454144 lies above 2^23, where floats are 1 apart, so 8454144.25 exists only in 64 bits.
  const double frame_x = 8454144.0, frame_y = -131072.0;
  for (const float angle : {0.0f, 30.0f}) {
    MincRequest request = request_for(80, 60, "plain.grd");
    request.xoi = 0.25f;
    request.yoi = 1.5f;
    request.grdrot = angle;
    ASSERT_EQ(grid(request).ierr, 0) << angle;
    const std::string plain_log = test::read_file("minc.log");
    request.outfil = "framed.grd";
    request.frame_x = frame_x;
    request.frame_y = frame_y;
    ASSERT_EQ(grid(request).ierr, 0) << angle;
    const GridFile plain = read_grid("plain.grd"), framed = read_grid("framed.grd");
    EXPECT_EQ(framed.header.x0, frame_x + 0.25) << angle;
    EXPECT_EQ(framed.header.y0, frame_y + 1.5) << angle;
    EXPECT_EQ(framed.header.column_spacing, plain.header.column_spacing) << angle;
    EXPECT_EQ(framed.header.rows, plain.header.rows) << angle;
    // The node values, and every byte after the 512-byte header, match the run without a frame.
    EXPECT_EQ(framed.values, plain.values) << angle;
    EXPECT_EQ(test::read_file("framed.grd").substr(512), test::read_file("plain.grd").substr(512))
        << angle;
    std::string log = plain_log;
    // The origin lines differ only in their numbers, right-aligned in the same widths. 0.25
    // becomes 8454144.25, and 1.50 becomes -131072 + 1.5 = -131070.50.
    log.replace(log.find("        0.25\r\n"), 14, "  8454144.25\r\n");
    log.replace(log.find("          1.50\r\n"), 16, "    -131070.50\r\n");
    EXPECT_EQ(test::read_file("minc.log"), log) << angle;
  }
}

TEST_F(Minc, RotatedLatticeIsResampledOntoTheRequestedNodes) {
  const auto field = [](float x, float y) { return 0.5f * x - 0.25f * y + 0.01f * x * y; };
  write_points("points.bin", scattered_points(3000, 39.0f, 29.0f, field));
  MincRequest request = request_for(40, 30, "rotated.grd");
  request.xoi = 0.0f;
  request.grdrot = 60.0f;  // gridded in a frame turned by -30 degrees
  const Outcome outcome = grid(request);
  ASSERT_EQ(outcome.ierr, 0);
  const GridFile result = read_grid("rotated.grd");
  EXPECT_EQ(result.header.columns, 40);
  EXPECT_EQ(result.header.rows, 30);
  EXPECT_EQ(result.header.x0, 0.0);
  float low = 1e30f, high = -1e30f;
  double worst = 0.0;
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 40; ++i) {
      const float v = result.at(i, j);
      // No node of the rotated result is null: the resampling fills all 40 × 30 nodes.
      ASSERT_GT(v, -1.0e30f) << i << "," << j;
      low = std::min(low, v);
      high = std::max(high, v);
      // A border of 3 nodes is left out of the accuracy check.
      if (i >= 3 && i < 37 && j >= 3 && j < 27)
        worst = std::max(worst, std::fabs(double(v) - field(i, j)));
    }
  EXPECT_LT(worst, 0.1);
  // The range reported and written is that of the final grid.
  EXPECT_EQ(outcome.datmin, low);
  EXPECT_EQ(outcome.datmax, high);
  EXPECT_EQ(result.header.minimum, low);
  EXPECT_EQ(result.header.maximum, high);
  // The run's temporary files, whose names begin with "~", are all gone afterwards.
  EXPECT_TRUE(scratch_files_in(here()).empty());
}

TEST_F(Minc, SearchRadiusBlanksNodesFarFromData) {
  // Data only in the left third of the lattice.
  write_points("points.bin", scattered_points(3000, 30.0f, 99.0f, plane));
  MincRequest request = request_for(100, 100);
  request.radiusi = 5.0f;
  ASSERT_EQ(grid(request).ierr, 0);
  const GridFile result = read_grid("out.grd");
  for (int j = 10; j < 90; ++j) {
    // Points cover x in [0, 30). Columns up to 28 lie near data and are filled. From column 40 on,
    // more than 5 beyond the last points, every node is the null -1e32. Columns 29 to 39 are not
    // checked.
    for (int i = 0; i <= 28; ++i) EXPECT_GT(result.at(i, j), -1.0e30f) << i << "," << j;
    for (int i = 40; i < 100; ++i) EXPECT_EQ(result.at(i, j), -1.0e32f) << i << "," << j;
  }
  // A radius of 5 gives a half window of 6 in the log.
  EXPECT_NE(test::read_file("minc.log").find(" half window              6."), std::string::npos);

  // A radius wider than the grid blanks nothing.
  request.radiusi = 500.0f;
  ASSERT_EQ(grid(request).ierr, 0);
  for (const float v : read_grid("out.grd").values) EXPECT_GT(v, -1.0e30f);
  EXPECT_NE(test::read_file("minc.log").find(" half window              1."), std::string::npos);
}

TEST_F(Minc, HalfWindowIsReducedToFitTheWorkArea) {
  // (2h + 3)(2h + 1000) must stay within 384000 words: h = 201 becomes 146.
  write_points("points.bin", scattered_points(4000, 999.0f, 199.0f, plane));
  MincRequest request = request_for(1000, 200);
  request.radiusi = 200.0f;
  ASSERT_EQ(grid(request).ierr, 0);
  const std::string log = test::read_file("minc.log");
  // h = 146 needs 295 × 1292 = 381140 words, within 384000, while 147 would need 297 × 1294 =
  // 384318. The log also reports the radius cut to 146.
  EXPECT_NE(log.find(" half window            146.\r\n radius used         146.000\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(" total columns         1292.\r\n"), std::string::npos);
}

TEST_F(Minc, NonFiniteAndNullValuesAreSkipped) {
  auto points = scattered_points(500, 39.0f, 39.0f, plane);
  write_points("clean.bin", points);
  // The four added records hold a NaN value, an infinite value, a NaN x and the null value. If all
  // four are skipped, the grid matches the clean one byte for byte.
  points.push_back({10.2f, 10.7f, {NAN}});
  points.push_back({12.2f, 14.7f, {INFINITY}});
  points.push_back({NAN, 14.7f, {3.0f}});
  points.push_back({20.0f, 20.0f, {-1.0e32f}});
  write_points("points.bin", points);
  ASSERT_EQ(grid(request_for(40, 40, "dirty.grd")).ierr, 0);
  MincRequest clean = request_for(40, 40, "clean.grd");
  clean.datfil = "clean.bin";
  ASSERT_EQ(grid(clean).ierr, 0);
  EXPECT_EQ(test::read_file("dirty.grd"), test::read_file("clean.grd"));
}

TEST_F(Minc, LogarithmicScalesGridTheLogarithmAndWriteValues) {
  const auto field = [](float x, float y) { return std::exp(0.05f * x + 0.02f * y); };
  write_points("points.bin", scattered_points(2000, 39.0f, 39.0f, field));
  // Each scale must write values within 2% of the exponential field, inside a border of 3 nodes.
  for (const std::int32_t scale : {2, 3}) {
    MincRequest request = request_for(40, 40);
    request.iglog = scale;
    ASSERT_EQ(grid(request).ierr, 0);
    const GridFile result = read_grid("out.grd");
    for (int j = 3; j < 37; ++j)
      for (int i = 3; i < 37; ++i)
        EXPECT_NEAR(result.at(i, j), field(i, j), 0.02 * field(i, j))
            << scale << ": " << i << "," << j;
  }
}

TEST_F(Minc, SecondChannelOfWiderRecords) {
  std::vector<test_support::PointRecord> points;
  // Channel 2 is the middle value of each record; channels 1 and 3 hold -7 and 99.
  for (const auto& p : scattered_points(400, 29.0f, 29.0f, plane))
    points.push_back({p.x, p.y, {-7.0f, p.values[0], 99.0f}});
  write_points("points.bin", points);
  MincRequest request = request_for(30, 30);
  request.maxchn = 3;
  request.izchani = 2;
  const Outcome outcome = grid(request);
  ASSERT_EQ(outcome.ierr, 0);
  // Over [0, 29) the plane runs from 5 to just below 150. A range inside (4, 150) shows that
  // channel 2 was gridded rather than -7 or 99.
  EXPECT_GT(outcome.datmin, 4.0f);
  EXPECT_LT(outcome.datmax, 150.0f);
}

// A run of calls carries the solver counter: the exported routine holds it from call to
// call, as a caller carries it from the call before.
TEST_F(Minc, CallsCarryTheSolverCounterFromOneToTheNext) {
  write_points("points.bin", scattered_points(3000, 299.0f, 199.0f, [](float x, float y) {
                 return std::sin(x * 0.05f) * 100.0f + 0.3f * y;
               }));
  MincRequest request = request_for(150, 100);
  request.delxi = request.delyi = 2.0f;
  // The grids of two calls in a row, from a counter; and the counter left.
  const auto two_calls = [&request](std::int32_t start) {
    std::pair<std::string, std::string> grids;
    // One counter, starting at `start`, is carried through two consecutive runs, and both grid
    // files are kept.
    std::int32_t solver_counter = start;
    MINC(request, solver_counter);
    grids.first = test::read_file("out.grd");
    MINC(request, solver_counter);
    grids.second = test::read_file("out.grd");
    return grids;
  };
  const auto from_0 = two_calls(0), from_1 = two_calls(1);
  // A different starting counter changes the grid, and so does the counter's advance from the
  // first call to the second.
  ASSERT_NE(from_0.first, from_1.first);  // the counter shapes the grid
  ASSERT_NE(from_0.first, from_0.second);

  // The exported routine's counter is wherever the calls before left it.
  const std::string out = "out.grd", points = "points.bin";
  const float origin = 0, del = 2, radius = 0, dval = -1.0e32f, rot = 0;
  const int32_t nc = 150, nr = 100, channel = 1, maxchn = 1, iglog = 1, idir = 1;
  std::pair<std::string, std::string> exported;
  for (std::string* grid : {&exported.first, &exported.second}) {
    float datmin = 0, datmax = 0;
    int32_t ierr = 0;
    ASSERT_EQ(::MINC(out.data(), int32_t(out.size()), &origin, &origin, &del, &del, &nc, &nr,
                     &radius, points.data(), int32_t(points.size()), &channel, &dval, &maxchn,
                     &iglog, &idir, &datmin, &datmax, &rot, &ierr),
              0);
    *grid = test::read_file("out.grd");
  }
  // The exported routine's counter depends on calls made earlier in the process, so its two grids
  // must match the pair from start 0 or the pair from start 1.
  EXPECT_TRUE(exported == from_0 || exported == from_1);
}

TEST_F(Minc, CRoutineTakesTextsWithLengths) {
  write_points("points.bin", scattered_points(300, 29.0f, 29.0f, plane));
  // The output name is padded with blanks, and the point file name ends in a NUL within its given
  // length.
  const std::string out = "c.grd   ", points = "points.bin\0", ignored;
  const float xo = 0, yo = 0, del = 1, radius = 0, dval = -1.0e32f, rot = 0;
  const int32_t n = 30, channel = 1, maxchn = 1, iglog = 1, idir = 1;
  float datmin = 0, datmax = 0;
  int32_t ierr = 0;
  EXPECT_EQ(::MINC(out.data(), int32_t(out.size()), &xo, &yo, &del, &del, &n, &n, &radius,
                   points.data(), int32_t(points.size()), &channel, &dval, &maxchn, &iglog, &idir,
                   &datmin, &datmax, &rot, &ierr),
            0);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(std::filesystem::exists("c.grd"));
  const std::string one = "x";
  // A one-character point file name returns -1 and sets ierr to -1000, the same code as in the
  // failure table.
  EXPECT_EQ(
      ::MINC(out.data(), int32_t(out.size()), &xo, &yo, &del, &del, &n, &n, &radius, one.data(), 1,
             &channel, &dval, &maxchn, &iglog, &idir, &datmin, &datmax, &rot, &ierr),
      -1);
  EXPECT_EQ(ierr, -1000);
}

}  // namespace
}  // namespace ostrel::gridding

/*
 * Checks the IGRF field evaluation three ways: against the GMT mgd77magref program where both
 * cover the date, against stored fixture rows for later dates, and on its error returns for bad
 * dates, places, tables and files. Every test gets the coefficients through table(), whose static
 * result they all share. GMT gets one place per input line, and numbers_of splits its text output
 * into numbers. GMT's secular variation is taken as the difference of two runs half a year either
 * side of each date. The last test checks that IGRF10, which takes no table argument, gives
 * exactly the same numbers as igrf_field.
 */
#include "numlib/igrf.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace ostrel::numlib {
namespace {

struct Place {
  double year, latitude, longitude, elevation;
};

// Read on the first call and kept for the whole process; the path climbs two folders above the
// test data folder. The read is checked on every call, so a failed load shows up in each test that
// uses it.
const IgrfTable& table() {
  static const Result<IgrfTable> t = read_igrf_table(test::data_path().parent_path().parent_path() /
                                                     "numlib/data/igrf14coeffs.txt");
  EXPECT_TRUE(t.ok());
  return *t;
}

// Splits at spaces, tabs and commas and parses each piece as a double. A piece std::from_chars
// cannot parse leaves v at 0, so it still takes a slot. An empty line, or one with only
// separators, gives an empty vector.
std::vector<double> numbers_of(std::string_view line) {
  std::vector<double> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',') ++j;
    if (j > i) {
      double v = 0;
      std::from_chars(line.data() + i, line.data() + j, v);
      out.push_back(v);
    }
    i = j;
  }
  return out;
}

// Total field, declination and inclination from GMT for each place (geodetic, km).
std::vector<std::vector<double>> gmt_fields(const std::filesystem::path& gmt,
                                            const std::vector<Place>& places) {
  std::string input;
  for (const Place& p : places) {
    char line[160];
    // GMT takes longitude first and elevation in km, so 3000 m goes out as 3.000000.
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f\n", p.longitude, p.latitude,
                  p.elevation / 1000.0, p.year);
    input += line;
  }
  const auto result = test::run_program(gmt, {"mgd77magref", "-A+y", "-Ftdi/0"}, input);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Output lines are matched to places by order alone; blank lines are dropped so that line i
  // belongs to place i.
  std::vector<std::vector<double>> out;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(numbers_of(line));
  return out;
}

// Tolerances against GMT: 1 nT, 0.01 degree; secular variation (GMT values a year apart
// within one five-year epoch) 1 nT and 0.5 minute a year.
TEST(Igrf, AgreesWithGmtBeforeTwentyFifteen) {
  const std::filesystem::path gmt = test::installed_program("gmt");
  if (gmt.empty()) GTEST_SKIP() << "gmt is not installed";
  const std::vector<Place> places = {
      {1902.5, 10.0, 20.0, 0.0},     {1955.3, -45.5, -70.25, 0.0}, {1987.0, 60.0, 100.0, 3000.0},
      {2001.7, -33.9, 151.2, 500.0}, {2010.5, 50.0, 10.0, 500.0},  {2012.2, 78.2, 15.6, 0.0},
      {2013.9, -80.0, 120.0, 0.0},   {2014.4, 0.0, 0.0, 10000.0},  {1995.2, 35.7, 139.7, 0.0},
  };
  // Copies half a year back and forward; their difference is the change over one year, the rate
  // the library reports.
  std::vector<Place> before = places, after = places;
  for (auto& p : before) p.year -= 0.5;
  for (auto& p : after) p.year += 0.5;
  const auto reference = gmt_fields(gmt, places);
  const auto low = gmt_fields(gmt, before), high = gmt_fields(gmt, after);
  ASSERT_EQ(reference.size(), places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    SCOPED_TRACE(p.year);
    ASSERT_EQ(reference[i].size(), 3u);
    IgrfField f;
    ASSERT_EQ(igrf_field(table(), p.year, p.latitude, p.longitude, p.elevation, f), 0);
    EXPECT_CLOSE(reference[i][0], f.intensity, 1.0);
    EXPECT_CLOSE(reference[i][1], f.declination, 0.01);
    EXPECT_CLOSE(reference[i][2], f.inclination, 0.01);
    // Central differences hold only within one epoch interval.
    if (std::floor((p.year - 0.5) / 5.0) != std::floor((p.year + 0.5) / 5.0)) continue;
    // For 2014.4, both 2013.9 and 2014.9 give floor 402 (2010 to 2015), so the rates are compared.
    // For 1955.3, 1954.8 gives 390 and 1955.8 gives 391, so they are skipped.
    EXPECT_CLOSE(high[i][0] - low[i][0], f.intensity_change, 1.0);
    // GMT gives angles in degrees; times 60 gives minutes a year, as the library reports.
    EXPECT_CLOSE((high[i][1] - low[i][1]) * 60.0, f.declination_change, 0.5);
    EXPECT_CLOSE((high[i][2] - low[i][2]) * 60.0, f.inclination_change, 0.5);
  }
}

// Values worked out once with this implementation after it agreed with GMT, for dates
// GMT's older table does not hold: year, latitude, longitude, elevation (m), F (nT),
// D, I (degrees), dF (nT/a), dD, dI (minutes/a). Tolerance 0.01 nT, 1e-4 degree, 1e-3.
TEST(Igrf, KeepsTheFixtureValuesAfterTwentyFifteen) {
  const std::string text = test::read_file(test::data_path("numlib/igrf_fixture.csv"));
  std::istringstream lines(text);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    // Rows starting with '#' are comments; every other non-empty row must carry exactly the ten
    // numbers listed above.
    if (line.empty() || line[0] == '#') continue;
    const auto v = numbers_of(line);
    ASSERT_EQ(v.size(), 10u) << line;
    IgrfField f;
    ASSERT_EQ(igrf_field(table(), v[0], v[1], v[2], v[3], f), 0) << line;
    EXPECT_CLOSE(v[4], f.intensity, 0.01);
    EXPECT_CLOSE(v[5], f.declination, 1e-4);
    EXPECT_CLOSE(v[6], f.inclination, 1e-4);
    EXPECT_CLOSE(v[7], f.intensity_change, 1e-3);
    EXPECT_CLOSE(v[8], f.declination_change, 1e-3);
    EXPECT_CLOSE(v[9], f.inclination_change, 1e-3);
    ++rows;
  }
  // Keeps a fixture that parses to almost nothing from passing with no checks.
  EXPECT_GE(rows, 4);
}

TEST(Igrf, RefusesDatesOutsideTheTableAndBadPlaces) {
  IgrfField f;
  // Both ends of the range, 1900.0 and 2030.0, are accepted; anything past them is refused.
  EXPECT_EQ(igrf_field(table(), 1899.99, 0, 0, 0, f), igrf_date_outside);
  EXPECT_EQ(igrf_field(table(), 2030.01, 0, 0, 0, f), igrf_date_outside);
  EXPECT_EQ(igrf_field(table(), 2030.0, 0, 0, 0, f), 0);
  EXPECT_EQ(igrf_field(table(), 1900.0, 0, 0, 0, f), 0);
  // A latitude beyond 90 degrees is a bad place even at a valid date.
  EXPECT_EQ(igrf_field(table(), 2020.0, 91.0, 0, 0, f), igrf_bad_place);
  // NaN fails the date range test, so it reports a date outside rather than a bad place.
  EXPECT_EQ(igrf_field(table(), std::nan(""), 0, 0, 0, f), igrf_date_outside);
  // A default-constructed table has no coefficients and gets its own status before any range test.
  EXPECT_EQ(igrf_field(IgrfTable{}, 2020.0, 0, 0, 0, f), igrf_no_table);
}

TEST(Igrf, ReadsNoTableFromAMissingOrBrokenFile) {
  test::ScratchFolder folder;
  const auto missing = read_igrf_table(folder / "missing.txt");
  ASSERT_FALSE(missing.ok());
  // The failure message must name the file that could not be opened.
  EXPECT_NE(std::string(missing.failure().what()).find("missing.txt"), std::string::npos);
  test::write_file(folder / "broken.txt", "g/h n m 1900.0 1905.0 1905-10\ng 1 0 1 2\n");
  const auto broken = read_igrf_table(folder / "broken.txt");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.failure().line(), 2);
  EXPECT_NE(std::string(broken.failure().what()).find("broken.txt', line 2: "), std::string::npos)
      << broken.failure().what();
}

TEST(Igrf, FindsTheShippedTableBesideTheProgram) {
  double d = 0, i = 0, f = 0, dd = 0, di = 0, df = 0;
  // Preset to a value no outcome uses, so the assertion proves the call wrote status.
  std::int32_t status = 99;
  // Outputs come back as declination, inclination, intensity, then their rates in the same order.
  // They must equal igrf_field exactly, not within a tolerance.
  IGRF10(1, 2022.5, 45.0, -75.0, 100.0, d, i, f, dd, di, df, status);
  ASSERT_EQ(status, 0);
  IgrfField expected;
  igrf_field(table(), 2022.5, 45.0, -75.0, 100.0, expected);
  EXPECT_EQ(f, expected.intensity);
  EXPECT_EQ(d, expected.declination);
  EXPECT_EQ(i, expected.inclination);
  EXPECT_EQ(df, expected.intensity_change);
  EXPECT_EQ(dd, expected.declination_change);
  EXPECT_EQ(di, expected.inclination_change);
  IGRF10(1, 1850.0, 45.0, -75.0, 100.0, d, i, f, dd, di, df, status);
  EXPECT_EQ(status, igrf_date_outside);
  // A date outside the table leaves the intensity at 0, not at the previous call's value.
  EXPECT_EQ(f, 0.0);
}

}  // namespace
}  // namespace ostrel::numlib

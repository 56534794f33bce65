// Checks against GMT, an independent implementation: its minimum-curvature surface
// (surface -T0) on the same points and lattice, and its raw import of our grid files.
// Skipped when gmt is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gridding/geosoft_grid.h"
#include "gridding/minc.h"
#include "tests/gridding/gridding_test_support.h"

namespace ostrel::gridding {
namespace {

// Searches each PATH folder in turn for an executable named gmt and returns the first one; empty
// entries are skipped, and an unset PATH gives nothing.
std::optional<std::filesystem::path> find_gmt() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const auto candidate = std::filesystem::path(folder) / "gmt";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

class GmtReference : public test_support::InScratchFolder {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the working folder is set even when the test is then skipped.
    test_support::InScratchFolder::SetUp();
    gmt_ = find_gmt();
    if (!gmt_) GTEST_SKIP() << "gmt is not installed";
  }
  // Runs gmt in the working folder and returns its standard output.
  std::string gmt(const std::vector<std::string>& arguments) {
    // Runs with the scratch folder as working folder; a nonzero exit is recorded with its error
    // output, but the output is still returned.
    const test::ProgramResult result = test::run_program(*gmt_, arguments, {}, here());
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }
  static std::vector<float> floats(const std::string& bytes) {
    // Reads native floats; trailing bytes short of a whole float are dropped.
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
  }
  std::optional<std::filesystem::path> gmt_;
};

TEST_F(GmtReference, MinimumCurvatureAgreesWithGmtSurface) {
  const int columns = 150, rows = 120;
  const auto field = [](float x, float y) {
    return 50.0f * std::sin(x / 25.0f) * std::cos(y / 30.0f) + 0.2f * x;
  };
  const auto points = test_support::scattered_points(8000, columns - 1.0f, rows - 1.0f, field, 3);
  test_support::write_points("points.bin", points);
  // The data range scales the allowed RMS difference below.
  float low = 1e30f, high = -1e30f;
  for (const auto& p : points) {
    low = std::min(low, p.values[0]);
    high = std::max(high, p.values[0]);
  }

  const std::string region =
      "-R0/" + std::to_string(columns - 1) + "/0/" + std::to_string(rows - 1);
  // blockmean averages the points in each 1-unit cell first; -bi3f reads them as binary triples of
  // floats.
  test::write_file("blocks.txt", gmt({"blockmean", "points.bin", "-bi3f", region, "-I1"}));
  // -T0 asks for zero tension, the minimum-curvature case.
  gmt({"surface", "blocks.txt", region, "-I1", "-T0", "-Gsurface.nc"});
  // -ZBLf writes raw floats with the bottom row first and left to right, the same order as j *
  // columns + i below.
  const std::vector<float> reference = floats(gmt({"grd2xyz", "surface.nc", "-ZBLf"}));
  ASSERT_EQ(reference.size(), std::size_t(columns * rows));

  MincRequest request;
  request.outfil = "minc.grd";
  request.nci = columns;
  request.nri = rows;
  request.datfil = "points.bin";
  float datmin = 0, datmax = 0;
  ASSERT_EQ(test_support::minc_status(request, datmin, datmax), 0);
  const auto ours = test_support::read_grid("minc.grd");

  double sum = 0.0;
  int count = 0;
  // Only nodes at least 10 from every edge are compared.
  for (int j = 10; j < rows - 10; ++j)
    for (int i = 10; i < columns - 10; ++i) {
      const double difference = double(ours.at(i, j)) - reference[std::size_t(j * columns + i)];
      sum += difference * difference;
      ++count;
    }
  const double rms = std::sqrt(sum / count);
  // The allowed interior RMS difference is 1% of the data range.
  EXPECT_LT(rms, 0.01 * (high - low))
      << "interior RMS difference " << rms << ", data range " << high - low;
}

TEST_F(GmtReference, GmtReadsOurGridFilesThroughItsRawImport) {
  const int columns = 7, rows = 5;
  std::vector<float> values(columns * rows);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) values[j * columns + i] = 0.5f * i + 10.0f * j - 3.0f;
  // One node, at column 3 of row 2, is empty.
  values[2 * columns + 3] = grid_dummy;
  GeooutRequest request;
  request.g = values.data();
  request.outfil = "ours.grd";
  request.nc = columns;
  request.nr = rows;
  request.xo = 100.0f;
  request.yo = 200.0f;
  request.delx = request.dely = 10.0f;
  GEOOUT(request);

  // -hi512 skips our header, the region 100..160 by 200..240 follows from the origin plus 6 and 4
  // steps of 10, and the -di value is treated as no data.
  gmt({"xyz2grd", "ours.grd", "-ZBLf", "-hi512", "-R100/160/200/240", "-I10",
       "-di-1.0000000331813535e+32", "-Gimported.nc"});
  const std::vector<float> back = floats(gmt({"grd2xyz", "imported.nc", "-ZBLf"}));
  ASSERT_EQ(back.size(), values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    // The empty node must come back as NaN, and every other node must come back exactly.
    if (values[k] == grid_dummy)
      EXPECT_TRUE(std::isnan(back[k])) << k;
    else
      EXPECT_EQ(back[k], values[k]) << k;
  }
}

}  // namespace
}  // namespace ostrel::gridding

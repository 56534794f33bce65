// Helpers of the gridding tests: point files, grid files read back, and a fixture that
// runs each test in a fresh working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gridding/geosoft_grid.h"
#include "gridding/minc.h"
#include "tests/support/test_support.h"

namespace ostrel::gridding::test_support {

struct PointRecord {
  float x, y;
  std::vector<float> values;
};

// Writes a point file: x, y and the values of each record as little-endian float32.
void write_points(const std::filesystem::path& path, const std::vector<PointRecord>& records);

// Reads a point file written as text: one record a line, x, y and its values, each in its
// shortest round-trip form.
std::vector<PointRecord> points_from_text(const std::filesystem::path& path);

// Points at `count` pseudo-random places of [0, width) x [0, height), one value each, the
// same on every platform.
std::vector<PointRecord> scattered_points(int count, float width, float height,
                                          const std::function<float(float, float)>& field,
                                          unsigned seed = 1);

struct GridFile {
  GridHeader header;
  std::vector<float> values;  // lattice order: bottom row first, whatever the file's order
  float at(int column, int row) const {
    return values[static_cast<std::size_t>(row) * header.columns + column];
  }
};

// Writes a float grid file through GEOOUT: values bottom row first, columns fastest.
void write_float_grid(const std::string& name, std::int32_t nc, std::int32_t nr,
                      const std::vector<float>& values, float x0 = 0, float y0 = 0, float del = 1,
                      std::int32_t idir = 1);

// Reads a float grid file written by the library.
GridFile read_grid(const std::filesystem::path& path);

// Expects the grid file `got` to hold the header and the values of `expected` bit for bit; a
// failure names the header fields or the first nodes (column, row from the bottom) that
// differ, with both values.
void expect_same_grid(const std::filesystem::path& got, const std::filesystem::path& expected);

// Runs MINC from a fresh solver counter and returns its status as the exported routine
// gives it: 0, 1 (a mask row could not be read) or the error code. `datmin` and `datmax`
// receive the range of a grid written and are left as they are otherwise.
std::int32_t minc_status(const MincRequest& request, float& datmin, float& datmax,
                         std::int32_t iterations = 0,
                         const GriddingProfile& profile = standard_profile());

// Returns the names of the files of a folder that begin with "~".
std::vector<std::string> scratch_files_in(const std::filesystem::path& folder);

// Runs a test in its own working folder.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path here() const { return folder_.path(); }

 private:
  test::ScratchFolder folder_;
  std::filesystem::path previous_;
};

}  // namespace ostrel::gridding::test_support

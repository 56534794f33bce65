// Reading a mesh file in free format, as the console programs read it.
#include "ubc/mesh_file_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "support/test_support.h"

namespace ostrel::ubc {
namespace {

using test::ScratchFolder;
using test::write_file;

// Returns the peak resident memory of this process so far, in kilobytes.
long peak_memory_kb() {
  // The record is zeroed first, so a failing getrusage call leaves a peak of 0 rather than an
  // indeterminate value.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is a high-water mark that never falls during the run, so the difference of two
  // readings counts only memory that set a new peak.
  return usage.ru_maxrss;
}

TEST(MeshFileReader, RepeatsSplitListsAndExtensionLinesReadAlike) {
  ScratchFolder folder;
  // File b holds the same mesh written differently: commas, CRLF endings, a word after the counts,
  // the x widths split over two lines, and an extension line after the last value. File a uses
  // repeats instead, such as 3*100.0 for three widths.
  write_file(folder / "a", "3 2 1\n0 0 0\n3*100.0\n2*5\n7\n");
  write_file(
      folder / "b",
      "3,2,1 counts\r\n0. 0. 0.\r\n100.0\r\n 100.0 100.0\r\n5 5\r\n7.0\r\nMesh format: 5\r\n");
  const auto a = read_mesh_file(folder / "a", "a");
  const auto b = read_mesh_file(folder / "b", "b");
  EXPECT_EQ(a.x_widths, (std::vector<float>{100, 100, 100}));
  EXPECT_EQ(a.x_widths, b.x_widths);
  EXPECT_EQ(a.y_widths, b.y_widths);
  EXPECT_EQ(a.z_widths, b.z_widths);
  EXPECT_EQ(a.z0, b.z0);
}

// A northing of 8500200.5 is no 32-bit real: read in 64 bits the origin stays where the file
// puts it, and each width is the value its text gives.
TEST(MeshFileReader, TheOriginReadsIn64BitsWhereAsked) {
  ScratchFolder folder;
  // 0.1 and 7.3 have no exact binary form, so comparing with double literals shows that each
  // width, even inside the repeat 2*12.5, was parsed straight to 64 bits and not through a float.
  write_file(folder / "mesh", "3 2 1\n500000.25 8500200.5 -0.1\n0.1 2*12.5\n2*6.25\n7.3\n");
  const Mesh wide = read_mesh_file_64(folder / "mesh", "mesh");
  EXPECT_EQ(wide.x0, 500000.25);
  EXPECT_EQ(wide.y0, 8500200.5);
  EXPECT_EQ(wide.z0, -0.1);
  EXPECT_EQ(wide.x_widths, (std::vector<double>{0.1, 12.5, 12.5}));
  EXPECT_EQ(wide.y_widths, (std::vector<double>{6.25, 6.25}));
  EXPECT_EQ(wide.z_widths, (std::vector<double>{7.3}));
  // As in the console programs' read, an origin no 32-bit real holds is refused.
  write_file(folder / "far", "1 1 1\n0 1e39 0\n1\n1\n1\n");
  // 1e39 is above the largest float, about 3.4e38, so both reads throw even though a double could
  // hold it.
  EXPECT_THROW(read_mesh_file_64(folder / "far", "far"), Failure);
  EXPECT_THROW(read_mesh_file(folder / "far", "far"), Failure);
  // The console programs' read is as it was.
  const Mesh32 narrow = read_mesh_file(folder / "mesh", "mesh");
  // 8500200.5 lies above 2^23 = 8388608, where floats are spaced 1 apart, so the .5 is lost. The
  // float literal rounds the same way the 32-bit read does.
  EXPECT_EQ(narrow.y0, 8500200.5f);
  EXPECT_EQ(narrow.x_widths, (std::vector<float>{0.1f, 12.5f, 12.5f}));
}

TEST(MeshFileReader, FailuresNameTheFileAndLine) {
  ScratchFolder folder;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"2 1 1\n0 0 0\n10 x 10\n1\n1\n", "line 3: 'x' is not a real number"},
      {"2 1 1\n0 0 0\n10\n", "line 3: the input ends before all values are read"},
      {"2 0 1\n0 0 0\n", "line 1: the cell counts must be at least 1, not 2 0 1"},
      {"2 -5 1\n0 0 0\n10 10\n", "line 1: the cell counts must be at least 1, not 2 -5 1"},
      {"2.5 1 1\n", "line 1: '2.5' is not an integer"},
      {"2147483648 1 1\n0 0 0\n", "line 1: '2147483648' is too large for a 32-bit integer"},
      {"2 1 1\n0 0 0\n10 0\n5\n3\n", "line 3: the x cell widths must be above 0, not 0"},
      {"2 1 1\n0 0 0\n-50 10\n5\n3\n", "line 3: the x cell widths must be above 0, not -50"},
      {"2 1 1\n0 0 0\n10 10\n0\n3\n", "line 4: the y cell widths must be above 0, not 0"},
      {"2 1 1\n0 0 0\n10 10\n-50\n3\n", "line 4: the y cell widths must be above 0, not -50"},
      {"2 1 1\n0 0 0\n10 10\n5\n0\n", "line 5: the z cell widths must be above 0, not 0"},
      {"2 1 1\n0 0 0\n10 10\n5\n-50\n", "line 5: the z cell widths must be above 0, not -50"},
      // The line the width stands on, in a list over several lines or in a repeat.
      {"3 1 1\n0 0 0\n10\n10\n-0.0\n5\n3\n", "line 5: the x cell widths must be above 0, not 0"},
      {"2 1 3\n0 0 0\n10 10\n5\n2*0 3\n", "line 5: the z cell widths must be above 0, not 0"},
  };
  for (const auto& c : cases) {
    write_file(folder / "mesh", c.text);
    try {
      read_mesh_file(folder / "mesh", "mesh");
      ADD_FAILURE() << c.text;
    } catch (const Failure& failure) {
      const std::string what = failure.what();
      EXPECT_TRUE(what.starts_with("cannot read the mesh file 'mesh', ")) << what;
      EXPECT_TRUE(what.ends_with(c.message)) << what;
      EXPECT_EQ(failure.file(), folder / "mesh");
      EXPECT_EQ("line " + std::to_string(failure.line()), std::string(c.message).substr(0, 6));
    }
  }
}

TEST(MeshFileReader, CountsBeyondTheFileEndAtItsEndBeforeAnythingIsSized) {
  ScratchFolder folder;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"2147483647 1 1\n0 0 0\n1 1 1\n", "line 3: the input ends before all values are read"},
      {"50000000 1 1\n0 0 0\n10 10\n", "line 3: the input ends before all values are read"},
      {"1000 1000 1000\n0 0 0\n1000*1\n1000*1\n5\n",
       "line 5: the input ends before all values are read"},
  };
  for (const auto& c : cases) {
    write_file(folder / "mesh", c.text);
    // These counts promise as many as 2147483647 x cells, or a billion cells in all, but each file
    // ends early. A peak rise under 64 MiB (64 * 1024 KB) shows the input runs out before storage
    // is sized to the counts.
    const long before = peak_memory_kb();
    try {
      read_mesh_file(folder / "mesh", "mesh");
      ADD_FAILURE() << c.text;
    } catch (const Failure& failure) {
      EXPECT_TRUE(std::string(failure.what()).ends_with(c.message)) << failure.what();
    }
    EXPECT_LT(peak_memory_kb() - before, 64 * 1024) << c.text;
  }
}

TEST(MeshFileReader, DevicesAndPipesAreRefused) {
  ScratchFolder folder;
  // The named pipe and /dev/zero are both non-regular files. /dev/zero never ends, and opening a
  // FIFO for reading blocks without a writer, so each must be refused with this exact message.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), (folder / "pipe").string()}) {
    try {
      read_mesh_file(name, name);
      ADD_FAILURE() << name;
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read '" + name + "': it is not a regular file");
    }
  }
}

}  // namespace
}  // namespace ostrel::ubc

/*
 * Tests the console programs' helpers. read_mesh turns mesh files into cell counts, widths and
 * node positions. read_model, write_model, model_cells and model_null_value read, write, size and
 * give a null value for cell-value models. native_path and same_file handle file names. Console
 * gives answers from arguments or input, through get_file_name and run_dialogue. ask_cell_limits
 * and ask_coordinate_limits check limit arguments against a mesh, whose rules differ by Program.
 * Failures arrive as Failure, FileError, Stop or std::bad_alloc, and the tests compare their
 * messages word for word.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <charconv>
#include <sstream>

#include "conprog/box_limits.h"
#include "conprog/console.h"
#include "conprog/file_names.h"
#include "conprog/model_values.h"
#include "fileio/file_error.h"
#include "fortio/edit_fields.h"
#include "support/test_support.h"

using namespace ostrel::conprog;
using namespace ostrel::test;
using ostrel::fortio::Record;

TEST(ReadMesh, ReadsCountsOriginWidthsAndNodes) {
  // The mesh is 6 x 4 x 2 cells. X nodes are running sums of the widths from 1000: 1000 + 100 =
  // 1100, then 1150, 1175, 1200, 1250, 1350. Z nodes decrease from 500 by the layer thicknesses.
  const UtilityMesh mesh = read_mesh(data_path("utilities/mesh").string(), AllocationMessages::Own);
  EXPECT_EQ(mesh.NX, 6);
  EXPECT_EQ(mesh.NY, 4);
  EXPECT_EQ(mesh.NZ, 2);
  EXPECT_EQ(mesh.XMESH, (std::vector<double>{100, 50, 25, 25, 50, 100}));
  EXPECT_EQ(mesh.XNODE, (std::vector<double>{1000, 1100, 1150, 1175, 1200, 1250, 1350}));
  EXPECT_EQ(mesh.YNODE, (std::vector<double>{2000, 2040, 2060, 2080, 2120}));
  EXPECT_EQ(mesh.ZNODE, (std::vector<double>{500, 490, 470}));
}

// Each node is the position the file's origin and widths put it at, as a decimal read into a
// 64-bit real: a station written there stands on it, at a UTM northing and near 0 alike.
TEST(ReadMesh, NodesStandOnTheDecimalPositionsOfTheFile) {
  // Each case gives the origin and width as they appear in the file, and the same values exactly
  // in tenths.
  const struct {
    const char* origin;
    const char* width;
    long long origin_tenths, width_tenths;
  } cases[] = {
      {"8500000.0", "12.5", 85000000, 125},
      {"7000000.3", "6.1", 70000003, 61},
      {"0.1", "0.1", 1, 1},
  };
  constexpr int rows = 90;
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    write_file(folder / "mesh",
               std::string("1 90 1\n500000 ") + c.origin + " 0\n1\n90*" + c.width + "\n1\n");
    const UtilityMesh mesh = read_mesh((folder / "mesh").string(), AllocationMessages::Own);
    ASSERT_EQ(mesh.YNODE.size(), rows + 1u);
    for (int j = 0; j <= rows; ++j) {
      // For example, the second case at j = 1 gives 70000003 + 61 = 70000064 tenths, which is the
      // text "7000006.4".
      const long long tenths = c.origin_tenths + j * c.width_tenths;
      const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
      double position = 0;
      // from_chars gives the double nearest the decimal text, so each node must match that value
      // and not a sum rounded step by step.
      std::from_chars(text.data(), text.data() + text.size(), position);
      EXPECT_EQ(mesh.YNODE[static_cast<std::size_t>(j)], position) << text;
    }
  }
}

// Returns the peak resident memory of this process so far, in kilobytes.
long peak_memory_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Four values cannot fill 10^9 cells. Keeping peak memory growth under 64 MB shows that the read
// failed before reserving about 4 GB of floats for them.
TEST(ModelValues, AFileTooShortForTheCellsEndsBeforeTheModelIsSized) {
  ScratchFolder folder;
  write_file(folder / "model", "1\n2\n3\n4\n");
  std::vector<float> values;
  const long before = peak_memory_kb();
  try {
    read_model((folder / "model").string(), values, std::size_t{1000} * 1000 * 1000,
               AllocationMessages::Own);
    ADD_FAILURE() << "a model of 10^9 cells was read from 8 bytes";
  } catch (const Failure& failure) {
    EXPECT_TRUE(std::string(failure.what())
                    .ends_with("line 4: the file ends after 4 of the 1000000000 values it is read "
                               "for: it is a model of another mesh"))
        << failure.what();
  }
  EXPECT_LT(peak_memory_kb() - before, 64 * 1024);
  // The same vector is then read from the same file for exactly the 4 cells it holds.
  read_model((folder / "model").string(), values, 4, AllocationMessages::Own);
  EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4}));
}

TEST(ModelValues, ReadRepeatsAndWriteTheFourteenColumnForm) {
  ScratchFolder folder;
  // The input uses a "2*0.5" repeat, CRLF line ends, and text after the sixth value, which is
  // never read because the model has only 6 cells.
  write_file(folder / "in", "2*0.5\r\n0.0123 -1\n-1.0E32\n1 2 3 junk after the last value\n");
  UtilityMesh mesh;
  mesh.NX = 1, mesh.NY = 1, mesh.NZ = 6;
  std::vector<float> values(model_cells(mesh, AllocationMessages::Own));
  read_model((folder / "in").string(), values);
  EXPECT_EQ(values, (std::vector<float>{0.5f, 0.5f, 0.0123f, -1.0f, -1.0e32f, 1.0f}));
  // With z limits 2 to 5, the output holds the second to fifth values, one per line, each 14
  // columns wide in E notation.
  write_model((folder / "out").string(), values, mesh, {1, 1, 1, 1, 2, 5});
  EXPECT_EQ(read_file(folder / "out"),
            "  0.500000E+00\n  0.123000E-01\n -0.100000E+01\n -0.100000E+33\n");
}

TEST(ModelValues, LargeModelsReadAlikeWhateverTheirSeparators) {
  // More than a block of text, so that values straddle the blocks; then the same values
  // with commas and a repeat, which the list reader takes from the start.
  ScratchFolder folder;
  std::vector<float> expected;
  std::string fast, list;
  for (int i = 0; i < 400000; ++i) {
    Record line;
    // Each value is formatted as E14.6, and expected is parsed back from that same text, so the
    // comparison can be exact.
    line.e(static_cast<float>(i % 977) * 1.25e-3f - 0.3f, 14, 6);
    const std::string value = line.str().substr(line.str().find_first_not_of(' '));
    float parsed = 0;
    std::from_chars(value.data(), value.data() + value.size(), parsed);
    expected.push_back(parsed);
    // Every third value ends in a blank and a tab; the others end in CRLF.
    const char* end = i % 3 ? "\r\n" : " \t";
    fast += line.str() + end;
    // In the list copy, value 200000 becomes a "1*" repeat followed by a comma, and value 300000
    // gains a leading plus when it is not negative.
    list += (i == 200000                      ? "1*" + value + ","
             : i == 300000 && value[0] != '-' ? "+" + value
                                              : value) +
            end;
  }
  write_file(folder / "fast", fast);
  write_file(folder / "list", list);
  for (const char* name : {"fast", "list"}) {
    UtilityMesh mesh;
    mesh.NX = 1, mesh.NY = 1, mesh.NZ = static_cast<int>(expected.size());
    std::vector<float> values(model_cells(mesh, AllocationMessages::Own));
    read_model((folder / name).string(), values);
    EXPECT_EQ(values, expected) << name;
  }
}

TEST(ModelValues, ShortFilesBadValuesAndOtherFilesAreReadErrors) {
  ScratchFolder folder;
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1\n2\n",
       "line 2: the file ends after 2 of the 3 values it is read for: it is a model of another "
       "mesh"},
      {"1\n2 4e\n5\n", "line 2: '4e' is not a real number"},
      {"1\n2\n / 3\n", "line 3: a slash among the values"},
      {"",
       "line 0: the file ends after 0 of the 3 values it is read for: it is a model of another "
       "mesh"},
  };
  UtilityMesh mesh;
  mesh.NX = 1, mesh.NY = 1, mesh.NZ = 3;
  std::vector<float> values(model_cells(mesh, AllocationMessages::Own));
  for (const auto& c : cases) {
    write_file(folder / "model", c.text);
    try {
      read_model((folder / "model").string(), values);
      ADD_FAILURE() << c.text;
    } catch (const Failure& failure) {
      const std::string what = failure.what();
      EXPECT_EQ(what,
                "cannot read the model file '" + (folder / "model").string() + "', " + c.message);
    }
  }
  // A folder, a device or a pipe is no model file; a pipe with no writer must not hold the
  // read up.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  // A folder, /dev/zero and a pipe must each fail with a FileError saying "not a regular file".
  // For the pipe this must happen without blocking while waiting for a writer.
  for (const std::string& name :
       {folder.path().string(), std::string("/dev/zero"), (folder / "pipe").string()}) {
    try {
      read_model(name, values);
      ADD_FAILURE() << name;
    } catch (const ostrel::FileError& error) {
      EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos)
          << error.what();
    }
  }
}

TEST(ModelValues, ACellCountBeyondMemoryIsAFailedAllocation) {
  // 2^22 x 2^21 x 2^21 cells: the product wraps to 0 in 64 bits.
  UtilityMesh mesh;
  mesh.NX = 1 << 22, mesh.NY = 1 << 21, mesh.NZ = 1 << 21;
  try {
    (void)model_cells(mesh, AllocationMessages::Own);
    ADD_FAILURE() << "a model of 2^64 cells was allocated";
  } catch (const Stop& stop) {
    // In Own mode the allocation failure becomes a Stop with this message; in Platform mode
    // std::bad_alloc passes through instead.
    EXPECT_STREQ(stop.what(), " error allocating sus");
  }
  EXPECT_THROW((void)model_cells(mesh, AllocationMessages::Platform), std::bad_alloc);
}

TEST(ModelValues, NullValueFollowsTheModelName) {
  const struct {
    const char* name;
    Program program;
    float value;
  } cases[] = {{"model.sus", Program::Sparrow, -1.0f},   {"model.den", Program::Sparrow, 0.0f},
               {"a.DEN.bak", Program::Sparrow, 0.0f},    {"model.Den", Program::Sparrow, -1.0f},
               {"grav.den", Program::Linnet, -100.0f},   {"dens/model.sus", Program::Linnet, -1.0f},
               {"x.den/model", Program::Linnet, -100.0f}};
  // For Sparrow, "model.den" and "a.DEN.bak" give 0 while "model.Den" gives -1. For Linnet,
  // "grav.den" and "x.den/model" give -100 and "dens/model.sus" gives -1.
  for (const auto& c : cases) EXPECT_EQ(model_null_value(c.name, c.program), c.value) << c.name;
}

TEST(FileNames, BackslashesSeparateFoldersWhenNoFileHasTheName) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "tile");
  write_file(folder / "mesh", "");
  write_file(folder / "odd\\name", "");
  const std::string root = folder.path().string();
  // The backslashes become slashes because no file is named "tile\..\mesh". "odd\name" exists as
  // written, so it is kept, and a trailing blank is kept too.
  EXPECT_EQ(native_path(root + "/tile\\..\\mesh"), std::filesystem::path(root + "/tile/../mesh"));
  EXPECT_EQ(native_path(root + "/odd\\name"), std::filesystem::path(root + "/odd\\name"));
  EXPECT_EQ(native_path("plain name "), std::filesystem::path("plain name "));
  EXPECT_EQ(trim_trailing_blanks(" a b  "), " a b");
  EXPECT_EQ(trim_trailing_blanks("   "), "");
}

TEST(FileNames, SameFileSeesThroughFoldersThatDoNotExistYet) {
  ScratchFolder folder;
  write_file(folder / "mesh", "");
  std::filesystem::create_directory(folder / "inv");
  std::filesystem::create_symlink(folder / "mesh", folder / "link");
  // A ".." after the missing folder "new" still leads back to "mesh". A symbolic link counts as
  // its target, and a trailing slash does not matter. "new/mesh" is not the same file.
  EXPECT_TRUE(same_file(folder / "new" / ".." / "mesh", folder / "mesh"));
  EXPECT_TRUE(same_file(folder / "link", folder / "mesh"));
  EXPECT_TRUE(same_file(folder / "inv/", folder / "." / "inv"));
  EXPECT_FALSE(same_file(folder / "new" / "mesh", folder / "mesh"));
}

TEST(Console, EndOfInputIsAnEmptyAnswer) {
  std::istringstream in("");
  std::ostringstream out;
  Console console({}, in, out);
  EXPECT_EQ(get_file_name(console, 1, " Enter name of mesh file : "), "");
  // The prompt is preceded by a newline, and end of input answers with an empty name.
  EXPECT_EQ(out.str(), "\n Enter name of mesh file : ");
  std::ostringstream err;
  // The empty name ends the dialogue with status 1. The message goes to the console's output on
  // the prompt's line, not to err.
  EXPECT_EQ(run_dialogue(console, err, [] { check_input_name(""); }), 1);
  EXPECT_EQ(out.str(), "\n Enter name of mesh file :   No file name supplied\n");
}

TEST(BoxLimits, CellLimitsBeyondTheMeshByProgram) {
  const UtilityMesh mesh = read_mesh(data_path("utilities/mesh").string(), AllocationMessages::Own);
  const struct {
    Program program;
    std::vector<std::string> limits;
    const char* message;  // empty when the limits pass
  } cases[] = {
      {Program::Sparrow, {"1", "2", "1", "2", "2", "3"}, ""},  // z clipped to the mesh
      {Program::Sparrow, {"0", "1", "1", "2", "1", "2"}, ""},
      {Program::Sparrow, {"1", "2", "0", "1", "1", "2"}, " maximum y is smaller than mesh y limit"},
      {Program::Petrel, {"1", "2", "0", "1", "1", "2"}, ""},
      {Program::Petrel, {"1", "2", "1", "2", "0", "2"}, " minimum z is larger than mesh z limit"},
      {Program::Petrel, {"1", "2", "1", "2", "1", "3"}, " maximum z is smaller than mesh z limit"},
      {Program::Petrel, {"7", "8", "1", "2", "1", "2"}, " minimum x is larger than mesh x limit"},
      {Program::Petrel, {"-2", "0", "1", "2", "1", "2"}, " maximum x is smaller than mesh x limit"},
      {Program::Sparrow, {"1", "2", "5", "9", "1", "2"}, " minimum y is larger than mesh y limit"},
      {Program::Sparrow,
       {"1", "2", "1", "2", "1", "x"},
       "cannot read the z limits from argument 6: 'x' is not an integer"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    // The six limits come as arguments, so in is never read.
    Console console(c.limits, in, out);
    try {
      // A box that passes must lie within the 6 x 4 x 2 mesh.
      const CellBox box = ask_cell_limits(console, mesh, 1, {"x", "y", "z"}, c.program);
      EXPECT_EQ(std::string(c.message), "");
      EXPECT_GE(box.IXS, 1);
      EXPECT_LE(box.IZE, 2);
    } catch (const std::runtime_error& stop) {
      EXPECT_EQ(std::string(stop.what()), c.message);
    }
  }
}

TEST(BoxLimits, CoordinateLimitsOfLinnet) {
  // Limits here are coordinates, compared with the node positions: x 1000 to 1350, y 2000 to 2120,
  // z 500 down to 470.
  const UtilityMesh mesh = read_mesh(data_path("utilities/mesh").string(), AllocationMessages::Own);
  const struct {
    std::vector<std::string> limits;
    const char* message;
  } cases[] = {
      {{"1000", "1350", "2000", "2120", "470", "500"}, ""},
      {{"1251", "1300", "2000", "2120", "470", "500"},
       " minimum x is larger than mesh x limit"},  // in the last column
      {{"900", "1000", "2000", "2120", "470", "500"}, " maximum x is smaller than mesh x limit"},
      {{"1000", "1350", "2081", "2100", "470", "500"}, " minimum y is larger than mesh y limit"},
      {{"1000", "1350", "2000", "2120", "500", "510"}, " minimum z is larger than mesh z limit"},
      {{"1000", "1350", "2000", "2120", "470", "489"},
       " maximum z is smaller than mesh z limit"},  // in the bottom layer
      {{"1000", "1350", "2000", "2120", "480", "480"}, " z limits are invalid"},
  };
  for (const auto& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    Console console(c.limits, in, out);
    try {
      ask_coordinate_limits(console, mesh, 1, {"x", "y", "z"});
      EXPECT_EQ(std::string(c.message), "");
    } catch (const Stop& stop) {
      EXPECT_EQ(std::string(stop.what()), c.message);
    }
  }
}

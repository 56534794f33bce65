// Plover run as a process on small magnetic and gravity inversions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"
#include "support/paused_race.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ostrel::test::ProgramResult;
using ostrel::test::read_file;
using ostrel::test::write_file;

constexpr const char* kBanner =
    "  This program reads observed and modelled UBC\n"
    "  inversion data files and generates a data file\n"
    "  with the misfit errors for the modelled data.\n"
    "\n"
    "  Command line usage : \n"
    "    Plover actual modelled dataout {mesh}\n"
    "\n";

const char* const kGrids[] = {"observed.grd", "modelled.grd", "percent_error.grd",
                              "zscore_error.grd"};

struct Grid {
  ostrel::gridding::GridHeader header;
  std::vector<float> values;  // stored rows
};

Grid read_grid(const fs::path& path) {
  ostrel::ByteFile file(path, ostrel::ByteFile::Mode::read);
  Grid grid{ostrel::gridding::read_grid_header(file), {}};
  grid.values.resize(static_cast<std::size_t>(grid.header.columns) * grid.header.rows);
  file.read_at(512, grid.values.data(), grid.values.size() * 4);
  return grid;
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class PloverProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(ostrel::test::data_path("plover")))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), here_.path() / entry.path().filename());
  }
  ProgramResult plover(const std::vector<std::string>& arguments, std::string_view input = {}) {
    return ostrel::test::run_program(ostrel::test::program_path("plover"), arguments, input,
                                     here_.path());
  }
  std::string expected(std::string_view name) {
    return read_file(ostrel::test::data_path("plover/expected") / name);
  }
  bool exists(std::string_view name) const { return fs::exists(here_ / name); }

  ostrel::test::ScratchFolder here_;
};

TEST_F(PloverProgram, MagneticRunWritesTheTableAndFourGrids) {
  const ProgramResult run = plover({"mag.obs", "maginv3d.pre", "error.dat", "mesh"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "\n"
                         "  total mesh limits: \n"
                         "\n"
                         "  x mesh range : 30.0 160.0\n"
                         "  y mesh range : 60.0 200.0\n"
                         "  z mesh range : 900.0 1000.0\n"
                         "  number of data points : 8\n"
                         "  Chi value : 6.3275\n"
                         "  Gridding mag data\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(here_ / "error.dat"), expected("mag_error.dat"));

  // The core of the mesh at half its middle x width: 28 x 30 nodes 5 apart from (25, 55).
  for (const char* name : kGrids) {
    const Grid grid = read_grid(here_ / name);
    EXPECT_EQ(grid.header.columns, 28) << name;
    EXPECT_EQ(grid.header.rows, 30) << name;
    EXPECT_EQ(grid.header.orientation, 1) << name;
    EXPECT_EQ(grid.header.x0, 25.0) << name;
    EXPECT_EQ(grid.header.y0, 55.0) << name;
    EXPECT_EQ(grid.header.column_spacing, 5.0) << name;
    EXPECT_EQ(grid.header.row_spacing, 5.0) << name;
  }
  // Near a datum on a node each grid holds that datum's quantity: (40, 60) is node (3, 1).
  const float at_first_datum[] = {12.5f, 11.0f, 1.5f, 1.5f};
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(read_grid(here_ / kGrids[k]).values[28 + 3], at_first_datum[k], 0.3) << kGrids[k];
  // The point file is gone; the gridding log stays.
  EXPECT_EQ(
      files_in(here_.path()),
      (std::vector<std::string>{"error.dat", "grav.obs", "gzinv3d.pre", "mag.obs", "magdir.obs",
                                "magdir.pre", "maginv3d.pre", "mesh", "minc.log", "modelled.grd",
                                "observed.grd", "percent_error.grd", "zscore_error.grd"}));
}

// The core's ranges of a mesh of 12.5 m cells at northing 8,500,000, from node 4 to node
// N - 3 of each axis (z: from node NZ - 3 up to the top), computed here from the origin and
// the widths.
TEST_F(PloverProgram, PrintsTheCoreOfAMeshAtAUtmNorthingOnItsNodes) {
  write_file(here_ / "utm_mesh", "12 90 6\n500000.0 8500000.0 300.0\n12*12.5\n90*12.5\n6*10\n");
  const ProgramResult run = plover({"mag.obs", "maginv3d.pre", "error.dat", "utm_mesh"});
  const auto text = [](double value) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << value;
    return out.str();
  };
  const std::string ranges =
      "  x mesh range : " + text(500000.0 + 3 * 12.5) + " " + text(500000.0 + 8 * 12.5) +
      "\n  y mesh range : " + text(8500000.0 + 3 * 12.5) + " " + text(8500000.0 + 86 * 12.5) +
      "\n  z mesh range : " + text(300.0 - 2 * 10) + " " + text(300.0) + "\n";
  EXPECT_NE(run.out.find("  total mesh limits: \n\n" + ranges), std::string::npos) << run.out;
}

// The grids of a mesh of 12.5 m cells at northing 8,500,000 stand on the core of the mesh:
// the lower-left node a half middle width (6.25 m) below and left of node 4 of each axis,
// the nodes 6.25 m apart up to the first at or past node N - 3, all computed here from the
// origin and the widths. A datum on a node gives that node its value.
TEST_F(PloverProgram, GridsAtAUtmNorthingStandOnTheCoreOfTheMesh) {
  write_file(here_ / "utm_mesh", "12 90 6\n500000.0 8500000.0 300.0\n12*12.5\n90*12.5\n6*10\n");
  const double x0 = 500000.0 + 3 * 12.5 - 6.25, y0 = 8500000.0 + 3 * 12.5 - 6.25;
  const double x_edge = 500000.0 + 8 * 12.5, y_edge = 8500000.0 + 86 * 12.5;
  struct Station {
    int column, row;  // the node it stands on, from 0
    double value;
  };
  const Station stations[] = {{2, 10, 10.0}, {8, 12, 30.0}, {4, 16, -20.0},
                              {9, 20, 5.0},  {3, 24, 50.0}, {7, 28, 15.0}};
  std::string observed = "6\n", modelled = "6\n";  // gravity: a count, then the data
  const auto text = [](double value) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << value;
    return out.str();
  };
  for (const Station& s : stations) {
    const std::string position =
        text(x0 + s.column * 6.25) + " " + text(y0 + s.row * 6.25) + " 310.0 ";
    observed += position + text(s.value) + " 1.0\n";
    modelled += position + text(s.value - 1.0) + "\n";
  }
  write_file(here_ / "utm.obs", observed);
  write_file(here_ / "utm.pre", modelled);
  const ProgramResult run = plover({"utm.obs", "utm.pre", "error.dat", "utm_mesh"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const char* name : kGrids) {
    const Grid grid = read_grid(here_ / name);
    const auto& h = grid.header;
    EXPECT_NEAR(h.x0, x0, 0.01) << name;
    EXPECT_NEAR(h.y0, y0, 0.01) << name;
    EXPECT_NEAR(h.column_spacing, 6.25, 0.01) << name;
    EXPECT_NEAR(h.row_spacing, 6.25, 0.01) << name;
    // The last column and row reach the far edge of the core, the ones before do not.
    EXPECT_GE(h.x0 + (h.columns - 1) * h.column_spacing, x_edge - 0.01) << name;
    EXPECT_LT(h.x0 + (h.columns - 2) * h.column_spacing, x_edge - 0.01) << name;
    EXPECT_GE(h.y0 + (h.rows - 1) * h.row_spacing, y_edge - 0.01) << name;
    EXPECT_LT(h.y0 + (h.rows - 2) * h.row_spacing, y_edge - 0.01) << name;
  }
  // The gridding log gives the lower-left node with its two decimals.
  const std::string log = read_file(here_ / "minc.log");
  EXPECT_TRUE(log.starts_with(" x origin       " + text(x0).insert(0, 12 - text(x0).size(), ' ') +
                              "\r\n y origin     " + text(y0).insert(0, 14 - text(y0).size(), ' ') +
                              "\r\n"))
      << log;
  const Grid observed_grid = read_grid(here_ / "observed.grd");
  for (const Station& s : stations)
    EXPECT_NEAR(observed_grid.values[s.row * observed_grid.header.columns + s.column], s.value, 0.3)
        << s.column << " " << s.row;
}

// Grids of a mesh in local coordinates keep the bytes they have always had, and so does
// the gridding log: on whole-metre cells and on 7.3 m cells from (3.7, 11.3), where the
// lattice's origin and the data in cell units round differently from any other frame.
TEST_F(PloverProgram, GridsOfALocalMeshKeepTheirBytes) {
  for (const char* mesh : {"mesh_10m", "mesh_7.3m"}) {
    const fs::path expected = ostrel::test::data_path("plover/local_grids") / mesh;
    fs::copy_file(expected / "mesh", here_ / "local_mesh", fs::copy_options::overwrite_existing);
    const ProgramResult run = plover({"mag.obs", "maginv3d.pre", "error.dat", "local_mesh"});
    ASSERT_EQ(run.exit_code, 0) << mesh << run.err;
    for (const char* name :
         {"observed.grd", "modelled.grd", "percent_error.grd", "zscore_error.grd", "minc.log"})
      EXPECT_EQ(read_file(here_ / name), read_file(expected / name)) << mesh << " " << name;
  }
}

TEST_F(PloverProgram, GravityWithThreeNamesReplacesTheTableAndWritesNoGrids) {
  write_file(here_ / "error.dat", "an older table\n");
  const ProgramResult run = plover({"grav.obs", "gzinv3d.pre", "error.dat"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "  number of data points : 5\n"
                         "  Chi value : 21.91\n");
  EXPECT_EQ(read_file(here_ / "error.dat"), expected("grav_error.dat"));
  for (const char* name : kGrids) EXPECT_FALSE(exists(name)) << name;
  EXPECT_FALSE(exists("minc.log"));
}

TEST_F(PloverProgram, DirectionsOnEveryDatumAndFixedColumnPredictions) {
  const ProgramResult run = plover({"magdir.obs", "magdir.pre", "error.dat"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(here_ / "error.dat"), expected("magdir_error.dat"));
}

TEST_F(PloverProgram, AsksForWhatTheCommandLineLeavesOut) {
  write_file(here_ / "error.dat", "an older table\n");
  // The overwrite question defaults to no and asks for the name again; no mesh.
  const ProgramResult run = plover({}, "mag.obs\nmaginv3d.pre\nerror.dat\n\nerror.dat\ny\n\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "\n Enter name of the observed data file : "
                         "\n Enter name of the model data file : "
                         "\n Enter name of output data file : "
                         " The specified file already exists, overwrite [n] : "
                         "\n Enter name of output data file : "
                         " The specified file already exists, overwrite [n] : "
                         "\n Enter name of mesh file : "
                         "  number of data points : 8\n"
                         "  Chi value : 6.3275\n");
  EXPECT_EQ(read_file(here_ / "error.dat"), expected("mag_error.dat"));

  // Two names given: the third and the mesh are asked; the end of the input answers empty.
  const ProgramResult ended = plover({"mag.obs", "maginv3d.pre"});
  EXPECT_EQ(ended.exit_code, 1);
  EXPECT_EQ(ended.out, std::string(kBanner) +
                           "\n Enter name of output data file : "
                           "  No file name supplied\n");
}

TEST_F(PloverProgram, EachFailureEndsWithItsMessage) {
  write_file(here_ / "count.pre", "60 15 54000\n60 15\n7\n");
  write_file(here_ / "flag.pre", "60 15 54000\n60 15 1\n4\n");
  write_file(here_ / "small_mesh", "6 8 8\n0 0 0\n6*10\n8*10\n8*10\n");
  write_file(here_ / "bad_header.obs", "60 15\n60 15 1\n8\n");
  fs::copy_file(here_ / "mesh", here_ / "minc.log");  // a mesh under the gridding log's name
  // 61 bytes: a middle cell of 0.1 between two of 5000 makes 20001 x 20001 nodes of 0.5.
  write_file(here_ / "wide_mesh",
             "10 10 4\n0 0 0\n3*1 5000 0.1 5000 4*1\n3*1 5000 0.1 5000 4*1\n4*1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string last_lines;
    std::string error;
  } cases[] = {
      {{""}, "  No file name supplied\n", ""},
      {{"missing.obs"}, "  The specified data file does not exist\n", ""},
      {{"mag.obs", "missing.pre"}, "  The specified model data file does not exist\n", ""},
      {{"mag.obs", "maginv3d.pre", "error.dat", "missing"},
       "  The specified mesh file does not exist\n",
       ""},
      {{"mag.obs", "count.pre", "error.dat"},
       "  data files do not have the same number of data\n",
       ""},
      {{"magdir.obs", "flag.pre", "error.dat"}, "  data files do not have the same dir flag\n", ""},
      {{"mag.obs", "maginv3d.pre", "mag.obs"},
       "  cannot write 'mag.obs': it would replace the input file 'mag.obs'\n",
       ""},
      {{"mag.obs", "maginv3d.pre", "mesh", "mesh"},
       "  cannot write 'mesh': it would replace the input file 'mesh'\n",
       ""},
      {{"mag.obs", "maginv3d.pre", "minc.log", "mesh"},
       "  cannot write 'minc.log': it would replace the input file 'minc.log'\n",
       ""},
      {{"mag.obs", "maginv3d.pre", "error.dat", "minc.log"},
       "  cannot write 'minc.log': it would replace the input file 'minc.log'\n",
       ""},
      {{"mag.obs", "maginv3d.pre", "error.dat", "small_mesh"},
       "  the mesh has too few cells for the misfit grids: at least 7 along x and y and 4 along z"
       " are needed\n",
       ""},
      {{"mag.obs", "maginv3d.pre", "error.dat", "wide_mesh"},
       "  the misfit grids are refused: a grid of 20002 x 20002 nodes is outside the 1 to 4194304 "
       "nodes a grid may have\n",
       ""},
      {{"bad_header.obs", "maginv3d.pre", "error.dat"},
       "",
       " cannot read the observed data file 'bad_header.obs', line 1: the input ends before all "
       "values are read\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult run = plover(c.arguments);
    EXPECT_EQ(run.exit_code, 1) << c.arguments[0];
    ASSERT_GE(run.out.size(), c.last_lines.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.last_lines.size()), c.last_lines);
    EXPECT_EQ(run.err, c.error);
    EXPECT_FALSE(exists("error.dat")) << "written by " << c.arguments[0];
  }
}

TEST_F(PloverProgram, PositionsFiveApartPassAndFurtherStop) {
  write_file(here_ / "two.obs", "! two data\n2\n0 0 0 1 1\n10 20 30 2 1\n");
  write_file(here_ / "five.pre", "2\n0 0 0 1\n13 24 30 2\n");
  EXPECT_EQ(plover({"two.obs", "five.pre", "error.dat"}).exit_code, 0);

  write_file(here_ / "further.pre", "2\n0 0 0 1\n10 20 35.01 2\n");
  const ProgramResult run = plover({"two.obs", "further.pre", "error.dat"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "  data locations do not agree on line : 2\n"
                         " 10.0 20.0 30.0\n"
                         " 10.0 20.0 35.01\n"
                         " 5.01\n");
  EXPECT_EQ(read_file(here_ / "error.dat"),
            " x,y,elev,actual,modelled,difference,zscore\n"
            "       0.0       0.0       0.0        1.00        1.00      0.0000      0.0000\n");
}

// Positions and readings are held in 64 bits up to the table: a 32-bit real would write
// the easting 8999910.37 as 8999910.0, the northing 6500005.74 as 6500005.5, the elevation
// 1175.45 as 1175.4 and the difference of 12345.67 and 12345.66 as 0.0098.
TEST_F(PloverProgram, PositionsAndReadingsKeepTheirDecimals) {
  write_file(here_ / "far.obs", "1\n8999910.37 6500005.74 1175.45 12345.67 0.5\n");
  write_file(here_ / "far.pre", "1\n8999910.37 6500005.74 1175.45 12345.66\n");
  const ProgramResult run = plover({"far.obs", "far.pre", "error.dat"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(read_file(here_ / "error.dat"),
            " x,y,elev,actual,modelled,difference,zscore\n"
            " 8999910.4 6500005.7    1175.5    12345.67    12345.66      0.0100      0.0200\n");
}

TEST_F(PloverProgram, AnUnreadableDatumEndsTheTableAtItsLine) {
  write_file(here_ / "three.obs", "3\n0 0 0 1 1\n10 20 x 2 1\n5 5 5 5 5\n");
  write_file(here_ / "three.pre", "3\n0 0 0 1\n10 20 30 2\n5 5 5 5\n");
  write_file(here_ / "short.pre", "3\n0 0 0 1\n10 20 30\n5 5 5 5\n");
  write_file(here_ / "good.obs", "3\n0 0 0 1 1\n10 20 30 2 1\n5 5 5 5 5\n");
  const struct {
    const char* observed;
    const char* modelled;
    const char* cause;  // the file, its line and what it holds there
  } runs[] = {
      {"three.obs", "three.pre",
       "cannot read the observed data file 'three.obs', line 3: 'x' is not a real number"},
      {"good.obs", "short.pre",
       "cannot read the modelled data file 'short.pre', line 3: the input ends before all values "
       "are read"},
  };
  for (const auto& [observed, modelled, cause] : runs) {
    // A run that stops at a datum grids nothing and leaves the grids of an earlier run.
    write_file(here_ / "observed.grd", "from an earlier run");
    const ProgramResult run = plover({observed, modelled, "error.dat", "mesh"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(
        run.out.ends_with("  error reading data file on line : 2 (" + std::string(cause) + ")\n"))
        << run.out;
    EXPECT_EQ(read_file(here_ / "error.dat"),
              " x,y,elev,actual,modelled,difference,zscore\n"
              "       0.0       0.0       0.0        1.00        1.00      0.0000      0.0000\n");
    EXPECT_EQ(read_file(here_ / "observed.grd"), "from an earlier run");
    for (const auto& name : files_in(here_.path())) EXPECT_NE(name.front(), '~') << name;
  }
  // A modelled file that ends where a line is due is an input failure of its own.
  write_file(here_ / "ended.pre", "3\n0 0 0 1\n10 20 30 2\n");
  const ProgramResult run = plover({"good.obs", "ended.pre", "error.dat"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            " cannot read the modelled data file 'ended.pre', line 3: the file ends before all "
            "data are read\n");
}

// A datum, count or mesh that no run can compare or grid is refused with its file, line and
// reason: a datum as an unreadable one (its number and the table up to it), the rest before
// anything is written. No grid is made.
TEST_F(PloverProgram, NumbersThatAreNoFiniteRealsAreRefusedWithTheirFileAndLine) {
  const std::string long_token(1 << 20, 'x');
  const struct {
    std::vector<std::string> arguments;
    const char* file;
    std::string from, to;
    std::string out, err;  // the last line of each
    bool table;            // the table holds the rows before the datum
  } cases[] = {
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mag.obs",
       "12.50 1.0",
       "12.50 nan",
       "  error reading data file on line : 1 (cannot read the observed data file 'mag.obs', "
       "line 7: 'nan' is not a finite number)\n",
       "",
       true},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "maginv3d.pre",
       "98.500000",
       "-inf",
       "  error reading data file on line : 3 (cannot read the modelled data file "
       "'maginv3d.pre', line 7: '-inf' is not a finite number)\n",
       "",
       true},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "maginv3d.pre",
       " 7.25",
       " 1e39",
       "  error reading data file on line : 4 (cannot read the modelled data file "
       "'maginv3d.pre', line 8: '1e39' is too large for a 32-bit real)\n",
       "",
       true},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "maginv3d.pre",
       "11.000000",
       "      NaN",
       "  error reading data file on line : 1 (cannot read the modelled data file "
       "'maginv3d.pre', line 5: 'NaN' in columns 31-44 is not a finite number)\n",
       "",
       true},
      {{"magdir.obs", "magdir.pre", "error.dat", "mesh"},
       "magdir.pre",
       "       -2.5000",
       "       -2.5E39",
       "  error reading data file on line : 2 (cannot read the modelled data file 'magdir.pre', "
       "line 5: '-2.5E39' in columns 47-60 is too large for a 32-bit real)\n",
       "",
       true},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mag.obs",
       "40.0   60.0",
       long_token + "   60.0",
       "  error reading data file on line : 1 (cannot read the observed data file 'mag.obs', "
       "line 7: '" +
           long_token.substr(0, 40) + "...' is not a real number)\n",
       "",
       true},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mag.obs",
       " 8\n",
       " -5\n",
       "",
       " cannot read the observed data file 'mag.obs', line 6: the count must be at least 0, not "
       "-5\n",
       false},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mesh",
       "20*10.0",
       "19*10.0 inf",
       "",
       " cannot read the mesh file 'mesh', line 3: 'inf' is not a finite number\n",
       false},
      // A middle cell of width 0 would grid at 0.5 apart (D below 1 becomes 1).
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mesh",
       "20*10.0",
       "9*10.0 0 10*10.0",
       "",
       " cannot read the mesh file 'mesh', line 3: the x cell widths must be above 0, not 0\n",
       false},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mesh",
       "8*25.0",
       "8*-50",
       "",
       " cannot read the mesh file 'mesh', line 5: the z cell widths must be above 0, not -50\n",
       false},
      {{"mag.obs", "maginv3d.pre", "error.dat", "mesh"},
       "mesh",
       "20 20 8",
       "20 -20 8",
       "",
       " cannot read the mesh file 'mesh', line 1: the cell counts must be at least 1, not 20 -20 "
       "8\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (" " + c.to.substr(0, 20)));
    ostrel::test::ScratchFolder folder;
    for (const auto& entry : fs::directory_iterator(here_.path()))
      fs::copy_file(entry.path(), folder.path() / entry.path().filename());
    std::string text = read_file(folder / c.file);
    ASSERT_NE(text.find(c.from), std::string::npos);
    write_file(folder / c.file, text.replace(text.find(c.from), c.from.size(), c.to));
    const ProgramResult run = ostrel::test::run_program(ostrel::test::program_path("plover"),
                                                        c.arguments, {}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.ends_with(c.out))
        << run.out.substr(run.out.size() - std::min<std::size_t>(run.out.size(), 2000));
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(fs::exists(folder / "error.dat"), c.table);
    for (const char* grid : kGrids) EXPECT_FALSE(fs::exists(folder / grid)) << grid;
  }
}

TEST_F(PloverProgram, ZeroErrorStaysOutOfTheGrids) {
  std::string observed = read_file(here_ / "mag.obs");
  observed.replace(observed.find("100.00 2.0"), 10, "100.00 0.0");
  write_file(here_ / "zero.obs", observed);
  const ProgramResult run = plover({"zero.obs", "maginv3d.pre", "error.dat", "mesh"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("  Chi value : Infinity\n"), std::string::npos) << run.out;
  EXPECT_NE(
      read_file(here_ / "error.dat")
          .find("      70.0      75.0    1012.0      100.00       98.50      1.5000    Infinity\n"),
      std::string::npos);
  const Grid zscores = read_grid(here_ / "zscore_error.grd");
  for (const float value : zscores.values) ASSERT_TRUE(std::isfinite(value));
  EXPECT_LT(zscores.header.maximum, 10.0f);

  // With every error 0 no z-score can be gridded: that grid is named with its code, and the
  // table, grids and log of the run before stay as they were.
  std::string all_zero;
  std::istringstream lines(observed);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 30 && line.find('!') == std::string::npos)
      line = line.substr(0, line.find_last_of(' ')) + " 0.0";
    all_zero += line + "\n";
  }
  write_file(here_ / "zero.obs", all_zero);
  const auto before = ostrel::test::folder_tree(here_.path());
  const ProgramResult failed = plover({"zero.obs", "maginv3d.pre", "error.dat", "mesh"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(
      failed.out.ends_with("  Gridding mag data\n"
                           "  gridding of zscore_error.grd failed with error code -1002\n"))
      << failed.out;
  EXPECT_EQ(ostrel::test::folder_tree(here_.path()), before);
}

// The grids are made in order and the first that fails ends the run: with the data far
// from the mesh (a mesh of another survey), no grid finds a point, and the message says
// where the stations and the core of the mesh lie; with no datum at all, it says that.
TEST_F(PloverProgram, GriddingStopsAtTheFirstGridThatFailsNamingWhy) {
  std::string mesh = read_file(here_ / "mesh");
  mesh.replace(mesh.find("0.0 0.0 1000.0"), 14, "90000.0 0.0 1000.0");
  write_file(here_ / "far_mesh", mesh);
  write_file(here_ / "none_mag.obs", "60 15 54000\n60 15 1\n0\n");
  write_file(here_ / "none_mag.pre", "60 15 54000\n60 15 1\n0\n");
  const struct {
    std::vector<std::string> arguments;
    const char* cause;
  } cases[] = {
      {{"mag.obs", "maginv3d.pre", "error.dat", "far_mesh"},
       ": the stations lie outside the mesh's core: stations x 40 to 150, y 60 to 155; core x "
       "90030 to 90160, y 60 to 200"},
      {{"none_mag.obs", "none_mag.pre", "error.dat", "mesh"}, ": the data files hold no datum"},
  };
  for (const auto& c : cases) {
    const ProgramResult run = plover(c.arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.ends_with(std::string("  Gridding mag data\n"
                                              "  gridding of observed.grd failed with error code "
                                              "-1002") +
                                  c.cause + "\n"))
        << run.out;
    for (const char* grid : kGrids) EXPECT_FALSE(exists(grid)) << grid;
    EXPECT_FALSE(exists("error.dat"));
  }
}

// A run that meets a full disk (here a file-size limit, which fails a write as a full disk
// does) while it grids fails with the file and the cause, and leaves the table, the grids
// and the log of the run before it as they were, and no file of its own.
TEST_F(PloverProgram, AFullDiskWhileGriddingLeavesTheEarlierResults) {
  ASSERT_EQ(plover({"mag.obs", "maginv3d.pre", "error.dat", "mesh"}).exit_code, 0);
  write_file(here_ / "other.pre", read_file(here_ / "maginv3d.pre"));
  const auto before = ostrel::test::folder_tree(here_.path());
  const ProgramResult run = ostrel::test::run_program(
      "/bin/sh",
      {"-c", "ulimit -f 4; exec '" + ostrel::test::program_path("plover").string() +
                 "' mag.obs other.pre error.dat mesh"},
      {}, here_.path());
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("  gridding of observed.grd failed with error code -1015: cannot "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("': File too large\n"), std::string::npos) << run.out;
  EXPECT_EQ(ostrel::test::folder_tree(here_.path()), before);
}

// Inputs saved with a UTF-8 byte-order mark read as the same files without one.
TEST_F(PloverProgram, AByteOrderMarkIsNoPartOfTheText) {
  ASSERT_EQ(plover({"mag.obs", "maginv3d.pre", "error.dat", "mesh"}).exit_code, 0);
  const auto plain = ostrel::test::folder_tree(here_.path());
  for (const char* name : {"mag.obs", "maginv3d.pre", "mesh"})
    write_file(here_ / name, "\xEF\xBB\xBF" + read_file(here_ / name));
  const ProgramResult run = plover({"mag.obs", "maginv3d.pre", "error.dat", "mesh"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  auto marked = ostrel::test::folder_tree(here_.path());
  for (const char* name : {"mag.obs", "maginv3d.pre", "mesh"}) marked[name] = plain.at(name);
  EXPECT_TRUE(marked == plain);
}

// Two runs that write one folder at once: the second waits for the first, saying so, and
// both leave what a run alone leaves.
TEST_F(PloverProgram, TwoRunsInOneFolderTakeTurns) {
  const ostrel::test::ProgramCall run{ostrel::test::program_path("plover"),
                                      {"mag.obs", "maginv3d.pre", "error.dat", "mesh"}};
  const auto race = ostrel::test::run_second_while_first_held(
      "rename:error.dat", run, run, "waiting for the other run", here_.path());
  EXPECT_TRUE(race.first_paused);
  EXPECT_TRUE(race.second_waited) << race.second.out;
  EXPECT_NE(race.second.out.find("  waiting for the other run that writes the folder " +
                                 fs::canonical(here_.path()).string() + " to end\n"),
            std::string::npos)
      << race.second.out;
  EXPECT_EQ(race.first.exit_code, 0) << race.first.out << race.first.err;
  EXPECT_EQ(race.second.exit_code, 0) << race.second.out << race.second.err;
  const auto both = ostrel::test::folder_tree(here_.path());
  ASSERT_EQ(plover({"mag.obs", "maginv3d.pre", "error.dat", "mesh"}).exit_code, 0);
  EXPECT_TRUE(ostrel::test::folder_tree(here_.path()) == both);  // as a run alone leaves it
}

std::optional<fs::path> find_gmt() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const auto candidate = fs::path(folder) / "gmt";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

TEST_F(PloverProgram, GmtReadsTheGridsThroughItsRawImport) {
  const auto gmt = find_gmt();
  if (!gmt) GTEST_SKIP() << "gmt is not installed";
  ASSERT_EQ(plover({"grav.obs", "gzinv3d.pre", "error.dat", "mesh"}).exit_code, 0);
  for (const char* name : kGrids) {
    const Grid ours = read_grid(here_ / name);
    const ProgramResult imported =
        ostrel::test::run_program(*gmt,
                                  {"xyz2grd", name, "-ZBLf", "-hi512", "-R25/160/55/200", "-I5",
                                   "-di-1.0000000331813535e+32", "-Gimported.nc"},
                                  {}, here_.path());
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    const ProgramResult back =
        ostrel::test::run_program(*gmt, {"grd2xyz", "imported.nc", "-ZBLf"}, {}, here_.path());
    ASSERT_EQ(back.exit_code, 0) << back.err;
    ASSERT_EQ(back.out.size(), ours.values.size() * 4) << name;
    std::vector<float> values(ours.values.size());
    std::memcpy(values.data(), back.out.data(), back.out.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (ours.values[k] <= -1.0e32f)
        EXPECT_TRUE(std::isnan(values[k])) << name << " " << k;
      else
        EXPECT_EQ(values[k], ours.values[k]) << name << " " << k;
    }
  }
}

}  // namespace

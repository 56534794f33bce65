/*
 * Tests the petrel program. In its tile form, it cuts a box of cells out of a mesh and its model
 * and writes the box's mesh, model, observations and topography into a tile folder. In its
 * extraction-line form, it writes only the model of the box under the third name given. Most tests
 * run the program in an InversionFixture and compare the written files with expected data or with
 * inline text. Other tests cover prompts, points on the box edges, number formatting, mesh widths,
 * messages that stop the program, refusals, and cleanup after a later step fails.
 */
#include "inversion_fixture.h"
#include "petrel/extraction_lines.h"
#include "tests/support/one_line_mesh.h"

using namespace ostrel::test;

namespace {

// The x cells 2 to 4 span 1100 to 1200 and the y cells 2 to 3 span 2040 to 2080. The z cells 1 to
// 2 are the whole column, 500 to 470.
constexpr const char* kConsole =
    "  This program reads a UBC model, data\n"
    "  and topo files and extracts the specified\n"
    "   region. Command line usage is : \n"
    "   Petrel mesh susf dataf topof tiled ixs ixe iys iye izs ize\n"
    "\n"
    "  original limits of full mesh\n"
    "  x mesh range : 1000.0 1350.0\n"
    "  y mesh range : 2000.0 2120.0\n"
    "  z mesh range : 500.0 470.0\n"
    "\n"
    "  total limits of extracted mesh\n"
    "  x mesh range : 1100.0 1200.0\n"
    "  y mesh range : 2040.0 2080.0\n"
    "  z mesh range : 500.0 470.0\n";

// The order is mesh, model, data and topography files, then the tile folder, then the cell index
// pairs for x (2 to 4), y (2 to 3) and z (1 to 2).
const std::vector<std::string> kTileArguments{"mesh", "model.sus", "mag.obs", "topo.dat", "t1", "2",
                                              "4",    "2",         "3",       "1",        "2"};

// Without topography, the tile folder must contain no topo.dat at all, not even an empty one.
void expect_tile(const InversionFixture& inversion, const std::string& tile,
                 bool with_topography = true) {
  for (const char* name : {"mesh", "model.sus", "mag.obs"})
    EXPECT_EQ(inversion.file(tile + "/" + name), expected(std::string("petrel/") + name)) << name;
  // with_topography is false when the topography answer was "-", which means no file.
  if (with_topography)
    EXPECT_EQ(inversion.file(tile + "/topo.dat"), expected("petrel/topo.dat"));
  else
    EXPECT_FALSE(inversion.has(tile + "/topo.dat"));
}

}  // namespace

TEST(Petrel, ExtractsTheTileGivenOnTheCommandLine) {
  InversionFixture inversion;
  const auto result = inversion.run("petrel", kTileArguments);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, kConsole);
  expect_tile(inversion, "t1");
}

TEST(Petrel, AsksForWhatTheCommandLineLeavesOut) {
  InversionFixture inversion;
  // The tile folder already exists with an older mesh, which shows that an existing folder is
  // reused and its files are overwritten.
  std::filesystem::create_directory(inversion / "t2");
  write_file(inversion / "t2" / "mesh", "an older mesh\n");  // replaced
  const auto result =
      inversion.run("Petrel", {"mesh"}, "model.sus\nmag.obs\n- none\nt2\n2 4\n2 3\n0 2\n1,2\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(
      result.out.find(
          "\n\n Enter name of susceptability file : "
          "\n Enter name of observed data file : "
          "\n Enter name of topo file (- for none): "
          "\n Enter name of tile directory : "
          "\n Enter x cell limits of volume to extract : "
          "\n Enter y cell limits of volume to extract : "
          "\n Enter z cell limits of volume to extract :   minimum z is larger than mesh z limit\n"
          "\n Enter z cell limits of volume to extract :   total limits of extracted mesh\n"),
      std::string::npos)
      << result.out;
  expect_tile(inversion, "t2", false);
}

TEST(Petrel, KeepsPointsOnTheEdgesAndSaysWhenATileHoldsNone) {
  InversionFixture inversion;
  // Cells 1 and 2 of x and y: the mesh's west and south edges pass through the first datum
  // and point.
  const auto result = inversion.run("petrel", {"mesh", "model.sus", "mag.obs", "topo.dat", "corner",
                                               "1", "2", "1", "2", "1", "2"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(inversion.file("corner/mag.obs"),
            " 65.0 10.0 55000.0\n 65.0 10.0 1\n 2\n 1000.0 2000.0 510.0 12.5 1.0\n"
            " 1100.0 2050.0 510.0 -3.25 1.5\n");
  EXPECT_EQ(inversion.file("corner/topo.dat"), " 2\n 1000.0 2000.0 500.0\n 1120.0 2050.0 501.0\n");
  // The folder name "east" is used again by the next run, after this refused run.
  const auto empty = inversion.run(
      "petrel", {"mesh", "model.sus", "mag.obs", "-", "east", "6", "6", "1", "2", "1", "2"});
  EXPECT_EQ(empty.exit_code, 1);  // equal limits
  // A tile over which no datum and no topography point lies gets its files with a count of
  // 0, and the console says so.
  const auto none = inversion.run(
      "petrel", {"mesh", "model.sus", "mag.obs", "topo.dat", "east", "5", "6", "1", "2", "1", "2"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_TRUE(none.out.ends_with(
      "  the tile holds no datum: no station of 'mag.obs' lies in x 1200 to 1350, y 2000 to 2060\n"
      "  the tile holds no topography point: no point of 'topo.dat' lies in x 1200 to 1350, y 2000 "
      "to 2060\n"))
      << none.out;
  // Both header lines of the data file are copied even when the count that follows is 0.
  EXPECT_EQ(inversion.file("east/mag.obs"), " 65.0 10.0 55000.0\n 65.0 10.0 1\n 0\n");
  EXPECT_EQ(inversion.file("east/topo.dat"), " 0\n");
}

// Each number is written as the shortest text of its 64-bit value, as read: a northing of
// 8999910.37 keeps its last decimal, which a 32-bit real (8999910.0) loses. Values past the
// fifth (third) of a line are dropped.
TEST(Petrel, WritesEachPointToItsLastDecimal) {
  InversionFixture inversion;
  std::string mesh = inversion.file("mesh");
  // Only the y origin changes, to 8999860.0. The mesh widths are left unchanged.
  mesh.replace(mesh.find("1000.0 2000.0"), 13, "1000.0 8999860.0");
  write_file(inversion / "mesh", mesh);  // cells 2 and 3 along y: 8999900 to 8999940
  // The count line has trailing spaces, and the fourth station uses commas. The second station has
  // a sixth value, and the third station lies outside the box.
  write_file(inversion / "mag.obs",
             " 65.0 10.0 55000.0\n 65.0 10.0 1   \n 4\n"
             " 1150.55 8999910.37 -0.3 123456789.0 0.001\n"
             " 1100.0 8999935.0 1234567.9 -1.0E-5 0.1 7.5\n"
             " 5000 5000 1 1 1\n"
             "1199.99,8999900.01,0.0,-0.0,1e-30\n");
  write_file(inversion / "topo.dat",
             "3\n1150.55 8999910.37 -0.3 7.5\n1100 8999935 1234567.9\n0 0 0\n");
  const auto result = inversion.run("petrel", kTileArguments);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The count drops from 4 to 3 and the trailing spaces on the count line are removed. The
  // exponents are written with two digits, so -1.0E-5 becomes -1.0E-05, and 1e-30 becomes 1.0E-30.
  EXPECT_EQ(inversion.file("t1/mag.obs"),
            " 65.0 10.0 55000.0\n 65.0 10.0 1\n 3\n"
            " 1150.55 8999910.37 -0.3 123456789.0 0.001\n"
            " 1100.0 8999935.0 1234567.9 -1.0E-05 0.1\n"
            " 1199.99 8999900.01 0.0 -0.0 1.0E-30\n");
  EXPECT_EQ(inversion.file("t1/topo.dat"),
            " 2\n 1150.55 8999910.37 -0.3\n 1100.0 8999935.0 1234567.9\n");
}

// The tile's mesh keeps every width of the box to its last digit, each list on one line, so
// a reader that takes one line an axis reads the cells the model carries.
TEST(Petrel, TheTileMeshKeepsEveryWidthOnOneLineAnAxis) {
  InversionFixture inversion;
  // "2*6.25" counts as two cells, so x has six widths: 6.25, 6.25, 6.25, 0.125, 123456.5,
  // 123456.5. The tile's x cells 2 to 4 are therefore 6.25, 6.25 and 0.125, and the x origin moves
  // to 1000 + 6.25.
  write_file(inversion / "mesh",
             "6 4 2\n1000.0 2000.0 500.0\n6.25 2*6.25 0.125 2*123456.5\n"
             "6.25 3.125 3.125 6.25\n10.0 20.0\n");
  const auto result = inversion.run("petrel", kTileArguments);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const ostrel::OneLineMesh tile = ostrel::read_one_line_an_axis(inversion.file("t1/mesh"));
  EXPECT_EQ(tile.counts[0], 3);
  EXPECT_EQ(tile.counts[1], 2);
  EXPECT_EQ(tile.counts[2], 2);
  EXPECT_EQ(tile.origin[0], 1006.25);  // x cells 2 to 4
  EXPECT_EQ(tile.origin[1], 2006.25);  // y cells 2 and 3
  EXPECT_EQ(tile.widths[0], (std::vector<double>{6.25, 6.25, 0.125}));
  // The y cells 2 and 3 are the two middle widths of 6.25, 3.125, 3.125, 6.25. The y origin is
  // 2000 plus the first width, 6.25.
  EXPECT_EQ(tile.widths[1], (std::vector<double>{3.125, 3.125}));
  EXPECT_EQ(tile.widths[2], (std::vector<double>{10.0, 20.0}));
}

// The last two cases are rejected while the cell limits are read: z cell 3 is beyond the two
// layers, and the y pair 3 2 is reversed.
TEST(Petrel, StopsWithItsMessages) {
  const struct {
    std::vector<std::string> arguments;
    const char* last_line;
  } cases[] = {
      {{"mesh", "model.sus", "mag.obs", ""}, "  No file name supplied"},
      {{"mesh", "model.sus", "mag.obs", "topo.dat", ""}, "  No tile directory name supplied"},
      {{"mesh", "model.sus", "nodata"}, "  The specified file does not exist"},
      {{"mesh", "model.sus", "mag.obs", "notopo"}, "  The specified file does not exist"},
      {{"mesh", "model.sus", "mag.obs", "-", "t1", "2", "4", "2", "3", "1", "3"},
       "  maximum z is smaller than mesh z limit"},
      {{"mesh", "model.sus", "mag.obs", "-", "t1", "2", "4", "3", "2"}, "  y limits are invalid"},
  };
  for (const auto& c : cases) {
    InversionFixture inversion;
    const auto result = inversion.run("petrel", c.arguments);
    expect_stopped(result, c.last_line);
    // The tile folder is made before the limits are read; nothing else is written.
    const bool tile_named = c.arguments.size() >= 5 && !c.arguments[4].empty();
    if (!tile_named) inversion.expect_unchanged();
    // No case gets as far as writing the tile's mesh.
    EXPECT_FALSE(inversion.has("t1/mesh"));
  }
}

TEST(Petrel, RefusesATileFolderWhoseOutputsReplaceTheInputs) {
  InversionFixture inversion;
  const auto result = inversion.run(
      "petrel", {"mesh", "model.sus", "mag.obs", "-", ".", "2", "4", "2", "3", "1", "2"});
  EXPECT_EQ(result.exit_code, 1);
  expect_stopped(result, "  cannot write '.\\mesh': it would replace the input file 'mesh'");
  inversion.expect_unchanged();
  // A folder that does not exist yet is not made.
  const auto nested = inversion.run(
      "petrel", {"mesh", "model.sus", "mag.obs", "-", "new/..", "2", "4", "2", "3", "1", "2"});
  EXPECT_EQ(nested.exit_code, 1);
  inversion.expect_unchanged();
}

TEST(Petrel, ExtractionLinesWriteTheBoxOfTheModelUnderTheThirdName) {
  // Avocet's shell form, Kestrel's batch form with its optional words, and backslashes.
  const std::vector<std::vector<std::string>> lines{
      {"../mesh", "../model.sus", "maginv3d.mod", "2", "4", "2", "3", "1", "2"},
      {"..\\mesh", "..\\model.sus", "maginv3d.mod", "2", "4", "2", "3", "1", "2", "-Expand"},
      {"..\\mesh", "..\\model.sus", "maginv3d.mod", "2", "4", "2", "3", "1", "2", "..\\mag.obs",
       "..\\topo.dat"},
      {"..\\mesh", "..\\model.sus", "maginv3d.mod", "2", "4", "2", "3", "1", "2", "-Expand",
       "..\\mag.obs"},
      {"..\\mesh", "..\\model.sus", "maginv3d.mod", "2", "4", "2", "3", "1", "2", "-Bounds"},
  };
  for (const auto& line : lines) {
    // All five forms are recognized as extraction lines. This includes the trailing option words
    // and the trailing data and topography names.
    EXPECT_TRUE(ostrel::petrel::is_extraction_line(line));
    InversionFixture inversion;
    std::filesystem::create_directory(inversion / "tile0201");
    const auto result = inversion.run("Petrel", line, {}, "tile0201");
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_TRUE(
        result.out.ends_with("  total limits of extracted mesh\n"
                             "  x mesh range : 1100.0 1200.0\n"
                             "  y mesh range : 2040.0 2080.0\n"
                             "  z mesh range : 500.0 470.0\n"));
    EXPECT_EQ(inversion.file("tile0201/maginv3d.mod"), expected("petrel/model.sus"));
    // Exactly one file is written: the model. The mesh, data and topography are not copied, even
    // when their names are given.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inversion / "tile0201"),
                            std::filesystem::directory_iterator()),
              1);
  }
  // The tile form's argument list is not treated as an extraction line.
  EXPECT_FALSE(ostrel::petrel::is_extraction_line(kTileArguments));
}

TEST(Petrel, ABoundsModelKeepsBothBoundsOfACell) {
  InversionFixture inversion;
  std::string bounds;
  // There are 48 cells, one for each cell of the 6 x 4 x 2 mesh, and each line holds a cell's
  // index and that index plus 1000.
  for (int cell = 0; cell < 48; ++cell)
    bounds += std::to_string(cell) + " " + std::to_string(cell + 1000) + "\n";
  write_file(inversion / "bounds.sus", bounds);
  const auto result = inversion.run(
      "petrel", {"mesh", "bounds.sus", "tile.sus", "1", "2", "1", "2", "1", "2", "-Bounds"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The 8 tile cells have indices 0 to 3 and 12 to 15. This follows from an order with z fastest,
  // then x, then y: index = iz + 2 * (ix + 6 * iy), for example ix 0, iy 1, iz 0 gives 12.
  EXPECT_EQ(
      inversion.file("tile.sus"),
      "  0.000000E+00  0.100000E+04\n  0.100000E+01  0.100100E+04\n  0.200000E+01  0.100200E+04\n"
      "  0.300000E+01  0.100300E+04\n  0.120000E+02  0.101200E+04\n  0.130000E+02  0.101300E+04\n"
      "  0.140000E+02  0.101400E+04\n  0.150000E+02  0.101500E+04\n");
}

TEST(Petrel, RefusesWhatItCannotProvideAndWritesNothing) {
  const struct {
    std::vector<std::string> arguments;
    const char* last_line;
  } cases[] = {
      {{"mesh", "model.sus", "ref.sus", "1", "2", "1", "2", "1", "2", "-Ref", "rock.lkp"},
       "  cannot derive a reference model from the rock property file 'rock.lkp': rock property "
       "tables are not supported"},
      {{"mesh", "model.sus", "ref.sus", "1", "2", "1", "2", "1", "2", "-Bounds", "rock.lkp"},
       "  cannot derive a bounds model from the rock property file 'rock.lkp': rock property "
       "tables are not supported"},
      {{"mesh", "model.sus", "ref.sus", "1", "2", "1", "2", "1", "2", "-Shrink"},
       "  unknown option '-Shrink'"},
      {{"mesh", "model.sus", "model.sus", "1", "2", "1", "2", "1", "2"},
       "  cannot write 'model.sus': it would replace the input file 'model.sus'"},
      {{"mesh", "model.sus", "ref.sus", "1", "2", "1", "2", "0", "2"},
       "  minimum z is larger than mesh z limit"},
      // The tile form takes nothing after its limits.
      {{"mesh", "model.sus", "mag.obs", "topo.dat", "t1", "2", "4", "2", "3", "1", "2", "-Bounds",
        "rock.lkp"},
       "  cannot derive a bounds model from the rock property file 'rock.lkp': rock property "
       "tables are not supported"},
      {{"mesh", "model.sus", "mag.obs", "-", "t1", "2", "4", "2", "3", "1", "2", "-ref",
        "rock.lkp"},
       "  cannot derive a reference model from the rock property file 'rock.lkp': rock property "
       "tables are not supported"},
      {{"mesh", "model.sus", "mag.obs", "-", "t1", "2", "4", "2", "3", "1", "2", "-Bounds"},
       "  unexpected argument '-Bounds' after the cell limits"},
      {{"mesh", "model.sus", "mag.obs", "-", "t1", "2", "4", "2", "3", "1", "2", "extra.dat"},
       "  unexpected argument 'extra.dat' after the cell limits"},
  };
  // Each case gets a fresh fixture, and nothing may be written, not even the tile folder.
  for (const auto& c : cases) {
    InversionFixture inversion;
    const auto result = inversion.run("petrel", c.arguments);
    expect_stopped(result, c.last_line);
    inversion.expect_unchanged();
  }
}

TEST(Petrel, AFailedLaterStepRemovesWhatTheRunWroteAndNothingElse) {
  const struct {
    const char* data;
    const char* topography;
    const char* error;
  } cases[] = {
      {"mag.obs", "short.dat",
       " cannot read 'short.dat', line 2: the input ends before all values"},
      {"short.obs", "topo.dat",
       " cannot read 'short.obs', line 4: the input ends before all values"},
  };
  for (const auto& c : cases)
    for (const char* before : {"no folder", "a folder", "an earlier run"}) {
      SCOPED_TRACE(before);
      InversionFixture inversion;
      // Both short files are written in every case; each run reads only the one named in its case.
      write_file(inversion / "short.dat", "3\n1000 2000\n");
      write_file(inversion / "short.obs", "1 2\n3\n2\n1100 2050\n");
      // The tile folder starts out missing, present with an unrelated file, or holding a
      // whole-mesh tile from an earlier run.
      if (std::string_view(before) != "no folder") {
        std::filesystem::create_directory(inversion / "t1");
        write_file(inversion / "t1" / "notes.txt", "kept\n");
      }
      // The files of an earlier run of another box, which a failed run must leave as they were.
      if (std::string_view(before) == "an earlier run") {
        const auto earlier = inversion.run("petrel", {"mesh", "model.sus", "mag.obs", "topo.dat",
                                                      "t1", "1", "6", "1", "4", "1", "2"});
        ASSERT_EQ(earlier.exit_code, 0) << earlier.err;
      }
      // Taken after the setup, so the check below covers only what the failing run does.
      inversion.snapshot();
      const auto result = inversion.run("petrel", {"mesh", "model.sus", c.data, c.topography, "t1",
                                                   "2", "4", "2", "3", "1", "2"});
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_TRUE(result.err.starts_with(c.error)) << result.err;
      // The files this run wrote are removed, while notes.txt and the earlier run's files are
      // kept. A tile folder that the run itself created is removed as well.
      inversion.expect_unchanged();  // the tile folder too, when this run made it
    }
}

// Avocet run as a process on two small inversions: a gravity inversion refined without
// topography and a magnetic one with topography points, regional removal and refine
// limits. Every file written is compared with files checked against the rules by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "avocet_test_support.h"
#include "support/paused_race.h"

namespace {

using ostrel::avocet::test::AvocetRun;
using ostrel::test::ProgramResult;
using ostrel::test::read_file;
namespace fs = std::filesystem;

std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

class AvocetProgram : public AvocetRun {
 protected:
  // Compares every file of the output folder with its expected twin; the model's copy
  // must equal the refined model.
  void expect_folder(const std::string& folder, const std::string& refined,
                     const std::string& copy) {
    const fs::path want = ostrel::test::data_path("avocet/expected") / folder;
    std::set<std::string> expected_names = files_below(want);
    expected_names.insert(copy);
    EXPECT_EQ(files_below(here_ / folder), expected_names);
    for (const auto& name : files_below(want))
      EXPECT_EQ(file(folder + "/" + name), read_file(want / name)) << name;
    EXPECT_EQ(file(folder + "/" + copy), file(folder + "/" + refined));
  }
};

TEST_F(AvocetProgram, GravityRunWritesEveryFileAsExpected) {
  const ProgramResult run = avocet({"grav_setup.inp"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, expected("grav_console.txt"));
  EXPECT_EQ(file("grav_setup.log"), expected("grav_setup.log"));
  expect_folder("out_grav", "refined.den", "gzinv3d.den");
  EXPECT_FALSE(exists("grddat.dat"));
}

TEST_F(AvocetProgram, MagneticRunWithTopographyWritesEveryFileAsExpected) {
  const ProgramResult run = avocet({"mag_setup.inp"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, expected("mag_console.txt"));
  EXPECT_EQ(file("mag_setup.log"), expected("mag_setup.log"));
  expect_folder("out_mag", "refined.sus", "maginv3d.sus");
  // 462 usable points of 12 bytes; the lines with 99999 and the unreadable line are not
  // among them, nor the line read after the unreadable one.
  const std::string points = file("grddat.dat");
  ASSERT_EQ(points.size(), 462u * 12u);
  float first[3];
  std::memcpy(first, points.data(), sizeof first);
  EXPECT_EQ(first[0], -40.0f);
  EXPECT_EQ(first[1], 960.0f);
  EXPECT_EQ(first[2], 93.0f);
}

TEST_F(AvocetProgram, TileScriptsUseCrLfForBatchAndLfForShell) {
  ASSERT_EQ(avocet({"mag_setup.inp"}).exit_code, 0);
  const std::string bat = file("out_mag/tile0101.bat");
  const std::string sh = file("out_mag/tile0101.sh");
  EXPECT_EQ(std::count(bat.begin(), bat.end(), '\n'), std::count(bat.begin(), bat.end(), '\r'));
  EXPECT_EQ(std::count(sh.begin(), sh.end(), '\r'), 0);
  EXPECT_NE(bat.find("Petrel ..\\mesh ..\\refined.sus maginv3d.mod 1 18 1 16 1 6\r\n"),
            std::string::npos);
  EXPECT_NE(sh.find("Stilt mag.dat - magfor3d.mag 'mag.obs' 5 1\n"), std::string::npos);
}

TEST_F(AvocetProgram, UpdateSwitchTakesOnlyExactForms) {
  const struct {
    std::vector<std::string> arguments;
    bool update;
    const char* message;
  } cases[] = {
      {{"grav_setup.inp", "-u"}, true, nullptr},
      {{"grav_setup.inp", "-upd"}, true, nullptr},
      {{"grav_setup.inp", "U"}, true, nullptr},
      {{"grav_setup.inp", "-U"}, false, "  invalid input parameter ignored: -U\n"},
      {{"grav_setup.inp", "Update  "}, false, "  invalid input parameter ignored: Update\n"},
      {{"grav_setup.inp", "-u", "more"}, false, nullptr},
  };
  // An update needs the tiles of an earlier run; only the merged model, which an update
  // keeps and a run writes anew, tells the runs apart.
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  for (const auto& c : cases) {
    write("out_grav/gzinv3d.den", "merged\n");
    const ProgramResult run = avocet(c.arguments);
    EXPECT_EQ(run.exit_code, 0) << c.arguments[1];
    EXPECT_EQ(file("out_grav/gzinv3d.den") == "merged\n", c.update) << c.arguments[1];
    if (c.message)
      EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments[1];
    else
      EXPECT_EQ(run.out.find("invalid input parameter"), std::string::npos) << c.arguments[1];
  }
}

TEST_F(AvocetProgram, IterAllRunsTheTilesInOrderWithTheirPrograms) {
  ASSERT_EQ(avocet({"mag_setup.inp"}).exit_code, 0);
  // Stand-ins for the programs the scripts call: each records its folder and arguments, and
  // the inversion writes its model.
  const fs::path bin = here_ / "bin";
  fs::create_directory(bin);
  const fs::path record = here_ / "calls.txt";
  for (const char* program :
       {"Petrel", "Sparrow", "magfor3d", "Stilt", "magsen3d", "maginv3d", "Ferrule"}) {
    const fs::path stand_in = bin / program;
    ostrel::test::write_file(
        stand_in, "#!/bin/sh\necho \"$(basename \"$PWD\") " + std::string(program) + " $*\" >> '" +
                      record.string() + "'\n" +
                      (program == std::string("maginv3d") ? ": > maginv3d.sus\n" : ""));
    fs::permissions(stand_in, fs::perms::owner_all);
  }
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  const ProgramResult run = ostrel::test::run_program(
      "/usr/bin/env", {"PATH=" + path, "sh", "iter_all.sh"}, {}, here_ / "out_mag");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(record),
            "tile0101 Petrel ../mesh ../refined.sus maginv3d.mod 1 18 1 16 1 6\n"
            "tile0101 Sparrow ../mesh ../refined.sus tilenull.sus 1 18 1 16 1 6\n"
            "tile0101 magfor3d ../mesh mag.dat tilenull.sus ../topo.dat\n"
            "tile0101 Stilt mag.dat - magfor3d.mag mag.obs 5 1\n"
            "tile0101 magsen3d magsen3d.inp\n"
            "tile0101 maginv3d maginv3d.inp 1\n"
            "tile0101 Ferrule mesh maginv3d.sus ../mesh ../maginv3d.sus 6 13 1 16 1 6\n"
            "tile0201 Petrel ../mesh ../refined.sus maginv3d.mod 9 26 1 16 1 6\n"
            "tile0201 Sparrow ../mesh ../refined.sus tilenull.sus 9 26 1 16 1 6\n"
            "tile0201 magfor3d ../mesh mag.dat tilenull.sus ../topo.dat\n"
            "tile0201 Stilt mag.dat - magfor3d.mag mag.obs 5 1\n"
            "tile0201 magsen3d magsen3d.inp\n"
            "tile0201 maginv3d maginv3d.inp 1\n"
            "tile0201 Ferrule mesh maginv3d.sus ../mesh ../maginv3d.sus 14 21 1 16 1 6\n");
}

TEST_F(AvocetProgram, OnlyTilesWithMoreThanTwentyDataAreRun) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  // tile0202 holds exactly 21 data, tile0301 11 and tile0302 9.
  std::string calls;
  std::istringstream lines(file("out_grav/iter_all.bat"));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(" call ")) calls += line + "\n";
  EXPECT_EQ(calls, " call tile0101\r\n call tile0102\r\n call tile0201\r\n call tile0202\r\n");
  EXPECT_NE(file("out_grav/tile0202/grav.obs").find(" 21\n"), std::string::npos);
  EXPECT_TRUE(exists("out_grav/tile0301.sh"));
}

TEST_F(AvocetProgram, NearerDatumTakesTheCellOfTheOneOnItsEdge) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  // A datum on a cell's east and north edges is moved 0.1 into the cell; the next datum,
  // at the cell's centre, replaces it.
  const std::string data = file("out_grav/grav.obs");
  EXPECT_NE(data.find("     173.8    1161.2     103.0      0.4000      1.0200\n"),
            std::string::npos);
  EXPECT_EQ(data.find("1162.4"), std::string::npos);
}

// Stations far from the origin keep their decimals: a northing of 6500153.74 is written as
// 6500153.7 in the refined data and in its tile's data, where a 32-bit real (6500153.5)
// would move it by 0.24.
TEST_F(AvocetProgram, StationsFarFromTheOriginKeepTheirDecimals) {
  std::string mesh = file("ubc_grav/mesh");
  mesh.replace(mesh.find("0.0 1000.0 100.0"), 16, "0.0 6500000.0 100.0");
  write("ubc_grav/mesh", mesh);  // the refined core runs from 6500150 to 6500170
  write("grav_data.txt",
        "x y z value\n"
        "151.25 6500153.74 105.0 0.51\n"
        "163.75 6500168.66 110.0 1175.45\n");
  const ProgramResult run = avocet({"grav_setup.inp"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  // The value less the regional 0.5; the error 5 % of it plus 1.
  const std::string first = "     151.2 6500153.7     105.0      0.0100      1.0005\n";
  const std::string second = "     163.8 6500168.7     110.0   1174.9500     59.7475\n";
  EXPECT_EQ(file("out_grav/grav.obs"), " 2\n" + first + second);
  // Each in the tile whose core holds it.
  EXPECT_NE(file("out_grav/tile0101/grav.obs").find(first), std::string::npos);
  EXPECT_NE(file("out_grav/tile0202/grav.obs").find(second), std::string::npos);
}

// The text of a fixed field worked here: `decimals` digits after the point, right-justified
// in `width` columns.
std::string fixed_field(double value, int width, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  const std::string number(text, end.ptr);
  return std::string(number.size() < static_cast<std::size_t>(width) ? width - number.size() : 0,
                     ' ') +
         number;
}

// The datum lines of a data file.
std::vector<std::string> data_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream text(read_file(file));
  std::string line;
  std::getline(text, line);  // the count
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

// A microgravity survey keeps its four decimals, and an error floor of 0.004 mGal is written
// as such: no datum of the refined or tile data is written with an error of 0.
TEST_F(AvocetProgram, GravityValuesAndErrorsKeepFourDecimals) {
  const struct {
    double x, y, value;
  } stations[] = {{151.3, 1151.3, 0.0015},
                  {163.7, 1168.7, 0.159},
                  {155.1, 1161.3, -0.0437},
                  {168.2, 1152.2, 12.3456},
                  {196.3, 1166.4, 0.0001}};
  std::string survey = "x y z value\n";
  for (const auto& s : stations)
    survey += std::to_string(s.x) + " " + std::to_string(s.y) + " 105.0 " +
              std::to_string(s.value) + "\n";
  write("grav_data.txt", survey);
  const std::string setup = file("grav_setup.inp");
  for (const double percent : {0.0, 2.0}) {
    SCOPED_TRACE(percent);
    std::string changed = setup;
    changed.replace(changed.find("5.0 1.0\n0.5\n"), 12, std::to_string(percent) + " 0.004\n0.0\n");
    write("grav_setup.inp", changed);
    const ProgramResult run = avocet({"grav_setup.inp"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::set<std::string> want;
    for (const auto& s : stations) {
      const double error = static_cast<float>(std::fabs(s.value) * percent / 100 + 0.004);
      want.insert(fixed_field(s.x, 10, 1) + fixed_field(s.y, 10, 1) + fixed_field(105.0, 10, 1) +
                  fixed_field(s.value, 12, 4) + fixed_field(error, 12, 4));
    }
    // Every station in the refined data, and each line of a tile one of them.
    const std::vector<std::string> refined = data_lines(here_ / "out_grav/grav.obs");
    EXPECT_EQ(std::set<std::string>(refined.begin(), refined.end()), want);
    EXPECT_EQ(refined.size(), want.size());
    std::set<std::string> in_tiles;
    for (const auto& entry : fs::directory_iterator(here_ / "out_grav"))
      if (entry.is_directory() && fs::exists(entry.path() / "grav.obs"))
        for (const std::string& line : data_lines(entry.path() / "grav.obs")) {
          EXPECT_EQ(want.count(line), 1u) << entry.path().filename() << ": " << line;
          in_tiles.insert(line);
        }
    EXPECT_EQ(in_tiles, want);
  }
}

// The regional removal hands each tile's data their error percent and floor as the setup
// gives them: a floor of 0.004 written in one decimal would leave the tile's data no error.
TEST_F(AvocetProgram, TheRegionalRemovalCarriesTheSetupsErrorsToTheTile) {
  const std::string setup = file("grav_setup.inp");
  const struct {
    const char* errors;
    double percent, floor;
  } cases[] = {{"0.0 0.004", 0.0, 0.004},
               {"2.0 0.004", 2.0, 0.004},
               {"2.5 0.0", 2.5, 0.0},
               {"5.0 1.25", 5.0, 1.25},
               {"0.75 0.5", 0.75, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    std::string changed = setup;
    changed.replace(changed.find("5.0 1.0\n"), 8, std::string(c.errors) + "\n");
    changed.replace(changed.rfind("\n0\n"), 3, "\n1\n");  // regional removal on
    write("grav_setup.inp", changed);
    const ProgramResult run = avocet({"grav_setup.inp"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    for (const char* script : {"out_grav/tile0101.sh", "out_grav/tile0101.bat"}) {
      std::istringstream lines(file(script));
      std::string line;
      while (std::getline(lines, line) && line.rfind("Stilt ", 0) != 0) {
      }
      ASSERT_EQ(line.rfind("Stilt ", 0), 0u) << script;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream words(line);
      std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
      ASSERT_GE(word.size(), 2u) << line;
      const auto number = [](const std::string& text) {
        double value = -1;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
      };
      EXPECT_EQ(number(word[word.size() - 2]), c.percent) << line;
      EXPECT_EQ(number(word.back()), c.floor) << line;
    }
  }
}

// A datum whose own error would be written as 0 (a percent error below 0 takes the floor
// away) is passed over and counted; the others are written.
TEST_F(AvocetProgram, ADatumWhoseErrorWouldBeWrittenAsZeroIsPassedOverAndCounted) {
  const std::string setup = file("grav_setup.inp");
  const struct {
    const char* errors;
    const char* first_value;
    const char* counted;
    const char* written;
  } cases[] = {
      // -2 % of 0.2 takes the whole floor of 0.004 away, of 0.1 half of it.
      {"-2.0 0.004", "0.1",
       "  Number of data with an error written as 0 : 2, the first on line 3\n",
       " 1\n     151.3    1151.3     105.0      0.1000      0.0020\n"},
      // A floor of 0 beside 5 %: the run goes on, and only a datum of 0 has no error.
      {"5.0 0.0", "0.0", "  Number of data with an error written as 0 : 1, the first on line 2\n",
       " 2\n     155.1    1161.3     105.0     -0.2000      0.0100\n"
       "     163.7    1168.7     105.0      0.2000      0.0100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    write("grav_data.txt", "x y z value\n151.3 1151.3 105.0 " + std::string(c.first_value) +
                               "\n163.7 1168.7 105.0 0.2\n155.1 1161.3 105.0 -0.2\n");
    std::string changed = setup;
    changed.replace(changed.find("5.0 1.0\n0.5\n"), 12, std::string(c.errors) + "\n0.0\n");
    write("grav_setup.inp", changed);
    const ProgramResult run = avocet({"grav_setup.inp"});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find(c.counted), std::string::npos) << run.out;
    EXPECT_NE(file("grav_setup.log").find(c.counted), std::string::npos);
    EXPECT_EQ(file("out_grav/grav.obs"), c.written);
  }
}

// A data file from which no line gives a datum (station names in the first column, only
// its header, every datum passed over), or whose data all lie outside the refined mesh's
// data area, is refused before anything is written, naming the file and the fault of its
// first line or the count of data and the area they miss; an output folder of an earlier
// run stays as it was.
TEST_F(AvocetProgram, ADataFileThatGivesNoDatumIsRefusedBeforeAnythingIsWritten) {
  const std::string setup = file("grav_setup.inp");
  // Readings below 0.5 whose error of 0.01 % four decimals write as 0.
  std::string stations = "station x y z value\n", small_readings = "x y z value\n";
  // Readable data just east of the refined mesh's data area.
  std::string east = "x y z value\n";
  for (int n = 1; n <= 12; ++n) {
    const std::string place = std::to_string(150 + 2.5 * n) + " 1160.0 105.0 ";
    stations += "S" + std::to_string(100 + n) + " " + place + "0.5\n";
    small_readings += place + "0." + std::to_string(n % 5) + "\n";
    east += std::to_string(258.0 + 2.5 * n) + " 1160.0 105.0 0.5\n";
  }
  const auto no_datum = [](const std::string& fault) {
    return " no line of the data file 'grav_data.txt' gives a datum: " + fault;
  };
  // The refined mesh's data area runs from its second node to the one before its last: the
  // old mesh from (0, 1000) starts and ends with 80 m padding cells and spans 340 m by 320 m.
  const std::string area = " outside the refined mesh's data area: x 80 to 260, y 1080 to 1240";
  const struct {
    const char* name;
    std::string data;
    const char *columns, *errors;
    std::string message;
  } cases[] = {
      {"station names", stations, "1,2,3,4,5,0.0", "5.0 1.0",
       no_datum("line 2 cannot be read: 'S101' is not a real number")},
      {"a floor that passes every datum over", small_readings, "1,1,2,3,4,0.0", "0.01 0.0",
       no_datum("line 2 has an error that would be written as 0")},
      {"no value", "x y z value\n150 1160 105 -99999\n152 1160 105 nan\n", "1,1,2,3,4,0.0",
       "5.0 1.0", no_datum("line 2 is without a value")},
      {"only the header", "x y z value\n", "1,1,2,3,4,0.0", "5.0 1.0",
       no_datum("it holds no line below its 1 header line")},
      {"every datum east of the refined mesh", east, "1,1,2,3,4,0.0", "5.0 1.0",
       " all 12 data read from the data file 'grav_data.txt' lie" + area},
      // The unreadable line is no datum read.
      {"one datum south of the refined mesh", "x y z value\nS1 150 1160 105\n150 1079.5 105 0.5\n",
       "1,1,2,3,4,0.0", "5.0 1.0",
       " the one datum read from the data file 'grav_data.txt' lies" + area},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("grav_data.txt", c.data);
    std::string changed = setup;
    changed.replace(changed.find("1,1,2,3,4,0.0\n5.0 1.0\n"), 22,
                    std::string(c.columns) + "\n" + c.errors + "\n");
    write("grav_setup.inp", changed);
    const std::string message = c.message + "\n";
    // Into no folder, and over the folder of an earlier run.
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(earlier ? "over an earlier run" : "no folder");
      fs::remove_all(here_ / "out_grav");
      if (earlier) {
        write("grav_data.txt", read_file(ostrel::test::data_path("avocet/grav_data.txt")));
        write("grav_setup.inp", setup);
        ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
        write("grav_data.txt", c.data);
        write("grav_setup.inp", changed);
      }
      const auto before = ostrel::test::folder_tree(here_.path());
      const ProgramResult run = avocet({"grav_setup.inp"});
      EXPECT_EQ(run.exit_code, 1) << run.out;
      EXPECT_TRUE(run.out.ends_with(message)) << run.out;
      EXPECT_TRUE(file("grav_setup.log").ends_with(message)) << file("grav_setup.log");
      EXPECT_EQ(run.out.find("written to file"), std::string::npos) << run.out;
      auto after = ostrel::test::folder_tree(here_.path());
      after.erase("grav_setup.log");
      auto unchanged = before;
      unchanged.erase("grav_setup.log");
      EXPECT_EQ(after, unchanged);
      EXPECT_EQ(exists("out_grav"), earlier);
    }
  }
}

// A line that cannot be read is named by its line in the file, header lines counted, in the
// message of every mesh that takes data; the other lines are written.
TEST_F(AvocetProgram, EachUnreadableDataLineIsNamedByItsLineInTheFile) {
  std::string lines;
  std::istringstream in(file("grav_data.txt"));
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  rows.insert(rows.begin() + 2, "S7 151.25 1151.25 105.0 0.5");  // line 3
  rows.insert(rows.begin() + 6, "151.25 north 105.0 0.5");       // line 7
  for (const std::string& row : rows) lines += row + "\n";
  write("grav_data.txt", lines);
  const ProgramResult run = avocet({"grav_setup.inp"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  std::map<std::string, int> named;
  int meshes = 0;
  std::istringstream console(run.out);
  for (std::string line; std::getline(console, line);) {
    if (line.starts_with("  error on line : ")) ++named[line.substr(18)];
    if (line.starts_with("      Number of surface data points written to file : ")) ++meshes;
  }
  EXPECT_GT(meshes, 1);
  // The fixture's own unreadable line 34 comes after the two added lines.
  EXPECT_EQ(named, (std::map<std::string, int>{{"3", meshes}, {"7", meshes}, {"36", meshes}}))
      << run.out;
}

// Survey rows and topography points that hold no number ("nan", "inf") or stand for no
// value (-9999 as the setup program takes it, beside -99999) are passed over and counted:
// the run writes what it writes without them.
TEST_F(AvocetProgram, ValuesThatAreNoNumbersOrNoValueArePassedOverAndCounted) {
  // Data in columns that no other datum takes, and topography points inside the grid.
  write("mag_data.txt", file("mag_data.txt") +
                            "60 161.875 nan 101.0 120.0\n"
                            "61 161.875 1151.25 101.0 inf\n"
                            "62 161.875 1153.75 -Infinity 120.0\n"
                            "63 161.875 1156.25 101.0 -9999\n"
                            "64 161.875 1158.75 -9999.05 120.0\n");
  write("topo_points.txt", file("topo_points.txt") +
                               "0 nan 1100.0 93.0\n"
                               "0 100.0 1100.0 -9999\n"
                               "0 120.0 1100.0 NaN\n"
                               "0 140.0 1100.0 -9998.95\n");
  const ProgramResult run = avocet({"mag_setup.inp"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const std::string data_line = "  Number of data without a value : 6, the first on line 51\n";
  const std::string topo_line =
      "  Number of topo points without a value : 5, the first on line 465\n Minimum topo :     "
      "93.0\n";
  for (const std::string& text : {run.out, file("mag_setup.log")}) {
    EXPECT_NE(text.find(data_line), std::string::npos) << text;
    EXPECT_NE(text.find(topo_line), std::string::npos) << text;
  }
  expect_folder("out_mag", "refined.sus", "maginv3d.sus");
  EXPECT_EQ(file("grddat.dat").size(), 462u * 12u);
}

// An old model that cannot be read ends the run with the model file, the line and the
// cause, and the log ends with the same message; nothing of the run is left.
TEST_F(AvocetProgram, AnOldModelThatCannotBeReadIsNamedAndTheLogSaysWhy) {
  std::string model = file("ubc_grav/gzinv3d.den");
  const std::string short_model = model.substr(0, model.rfind('\n', model.size() - 2) + 1);
  std::string with_nan = model;
  with_nan.replace(with_nan.find("-0.0400\n"), 7, "nan");
  const struct {
    std::string model;
    std::string message;
  } cases[] = {
      {with_nan, "line 3: 'nan' is not a finite number"},
      {short_model,
       "line 599: the file ends after 599 of the 600 values it is read for: it is a model of "
       "another mesh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write("ubc_grav/gzinv3d.den", c.model);
    const ProgramResult run = avocet({"grav_setup.inp"});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    const std::string why =
        " cannot read the model file 'ubc_grav/gzinv3d.den', " + c.message + "\n";
    EXPECT_TRUE(run.out.ends_with(why)) << run.out;
    EXPECT_TRUE(file("grav_setup.log").ends_with("\n" + why)) << file("grav_setup.log");
    EXPECT_FALSE(exists("out_grav"));
  }
}

TEST_F(AvocetProgram, FailedRunRemovesWhatItWrote) {
  // A file in the place of a tile folder makes the run fail after it has written the
  // folder's inputs, its model and the first tiles.
  fs::create_directory(here_ / "out_grav");
  write("out_grav/notes.txt", "mine");
  write("out_grav/tile0201", "in the way");
  const ProgramResult run = avocet({"grav_setup.inp"});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_EQ(files_below(here_ / "out_grav"), (std::set<std::string>{"notes.txt", "tile0201"}));
  EXPECT_EQ(file("out_grav/tile0201"), "in the way");
  EXPECT_TRUE(exists("grav_setup.log"));

  // Made by the run, the folder goes too.
  fs::remove_all(here_ / "out_mag");
  write("ubc_mag/maginv3d.sus", "not a model\n");
  EXPECT_EQ(avocet({"mag_setup.inp"}).exit_code, 1);
  EXPECT_FALSE(exists("out_mag"));
  EXPECT_FALSE(exists("grddat.dat"));
}

// A cell width of 0 or below in the inversion's mesh stops the run with the file, the line
// and the reason, before the output folder is made.
TEST_F(AvocetProgram, AMeshWidthAtOrBelowZeroIsRefusedBeforeWriting) {
  const std::string mesh = file("ubc_grav/mesh");
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"5*10 20", "5*0 20", "line 3: the x cell widths must be above 0, not 0"},
      {"10 20 40 80 160", "10 20 -50 80 160", "line 5: the z cell widths must be above 0, not -50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string changed = mesh;
    changed.replace(changed.find(c.from), std::string_view(c.from).size(), c.to);
    write("ubc_grav/mesh", changed);
    const ProgramResult run = avocet({"grav_setup.inp"});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_TRUE(run.out.ends_with(" cannot read the mesh file 'ubc_grav/mesh', " +
                                  std::string(c.message) + "\n"))
        << run.out;
    EXPECT_FALSE(exists("out_grav"));
    EXPECT_FALSE(exists("grddat.dat"));
  }
}

// A topography that cannot serve the refined mesh is refused before anything is written,
// naming the file and where the points and the mesh lie: wholly below the mesh (every cell
// air), wholly above it (every cell ground, the stations under it), beside it, or without
// a point; an output folder of an earlier run stays as it was. The magnetic fixture's
// refined mesh runs from -210 to 100 m, x 0 to 340, y 1000 to 1320; its topography lies at
// 93 m over x -40 to 380, y 960 to 1360.
TEST_F(AvocetProgram, ATopographyOffTheRefinedMeshIsRefusedBeforeAnythingIsWritten) {
  const std::string setup = file("mag_setup.inp");
  std::string beside = "shifted far east\nid x y z\n";
  std::istringstream lines(file("topo_points.txt"));
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    std::istringstream fields(line);
    std::string id, z;
    double x = 0, y = 0;
    fields >> id >> x >> y >> z;
    beside += id + " " + std::to_string(x + 100000) + " " + std::to_string(y) + " " + z + "\n";
  }
  write("topo_beside.txt", beside);
  write("topo_none.txt", "header\nid x y z\n1 100 1100 -99999\n");
  const std::string heights = ", setup record 3) run from ";
  const struct {
    const char* name;
    const char *file, *record_3;
    std::string message;
  } cases[] = {
      {"below", "topo_points.txt", "2 2 3 4 -5000.0",
       " the topography file 'topo_points.txt' lies wholly below the refined mesh, every cell of "
       "which would be air: its elevations (shifted by -5000" +
           heights + "-4907.0 to -4907.0, the mesh's from -210.0 to 100.0"},
      {"above", "topo_points.txt", "2 2 3 4 5000.0",
       " the topography file 'topo_points.txt' lies wholly above the refined mesh, every cell of "
       "which would be ground: its elevations (shifted by 5000" +
           heights + "5093.0 to 5093.0, the mesh's from -210.0 to 100.0"},
      {"beside", "topo_beside.txt", "2 2 3 4 0.0",
       " the topography file 'topo_beside.txt' lies beside the refined mesh: its points lie at "
       "x 99960 to 100380, y 960 to 1360, the refined mesh at x 0 to 340, y 1000 to 1320"},
      {"no point", "topo_none.txt", "2 2 3 4 0.0",
       " no line of the topography file 'topo_none.txt' gives a point"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = setup;
    changed.replace(changed.find("topo_points.txt\n2 2 3 4 0.0\n"), 28,
                    std::string(c.file) + "\n" + c.record_3 + "\n");
    const std::string message = c.message + "\n";
    // Into no folder, and over the folder of an earlier run.
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(earlier ? "over an earlier run" : "no folder");
      fs::remove_all(here_ / "out_mag");
      if (earlier) {
        write("mag_setup.inp", setup);
        ASSERT_EQ(avocet({"mag_setup.inp"}).exit_code, 0);
      }
      write("mag_setup.inp", changed);
      const auto before = ostrel::test::folder_tree(here_.path());
      const ProgramResult run = avocet({"mag_setup.inp"});
      EXPECT_EQ(run.exit_code, 1) << run.out;
      EXPECT_TRUE(run.out.ends_with(message)) << run.out;
      EXPECT_TRUE(file("mag_setup.log").ends_with(message)) << file("mag_setup.log");
      auto after = ostrel::test::folder_tree(here_.path());
      after.erase("mag_setup.log");
      auto unchanged = before;
      unchanged.erase("mag_setup.log");
      EXPECT_EQ(after, unchanged);
      EXPECT_EQ(exists("out_mag"), earlier);
    }
  }
}

TEST_F(AvocetProgram, AFullDiskLeavesNothingOfTheRun) {
  // Files may grow to 8 KB only, as on a disk that fills while the run writes: the inputs
  // and tile folders are written, the gridding of the topography fails.
  const std::string command = "trap '' XFSZ; ulimit -f 16; exec '" +
                              ostrel::test::program_path("avocet").string() + "' mag_setup.inp";
  const ProgramResult run = ostrel::test::run_program("/bin/sh", {"-c", command}, {}, here_.path());
  EXPECT_EQ(run.exit_code, 1) << run.out;
  // The message names the file that could not be written and why.
  EXPECT_NE(run.out.find("  the topography could not be gridded: cannot write '~mincir."),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(".tmp': File too large\n"), std::string::npos) << run.out;
  EXPECT_FALSE(exists("out_mag"));
  EXPECT_FALSE(exists("grddat.dat"));
}

// Two runs of one setup at once: the second waits for the first, saying so, and the folder
// and log are those of a run alone.
TEST_F(AvocetProgram, TwoRunsOfOneSetupTakeTurns) {
  const ostrel::test::ProgramCall run{ostrel::test::program_path("avocet"), {"grav_setup.inp"}};
  const auto race = ostrel::test::run_second_while_first_held(
      "rename:gzinv3d.inp", run, run, "waiting for the other run", here_.path());
  EXPECT_TRUE(race.first_paused);
  EXPECT_TRUE(race.second_waited) << race.second.out;
  EXPECT_EQ(race.first.exit_code, 0) << race.first.out;
  EXPECT_EQ(race.second.exit_code, 0) << race.second.out;
  EXPECT_NE(race.second.out.find("  waiting for the other run that writes the folder " +
                                 fs::canonical(here_.path()).string() + " to end\n"),
            std::string::npos);
  // The second writes anew the merged model that the first wrote, saying so.
  std::string log = expected("grav_setup.log");
  const std::string step = " output step 1: write out refined sus model\n\n";
  ASSERT_NE(log.find(step), std::string::npos);
  log.insert(log.find(step) + step.size(),
             " gzinv3d.den, the merged model of an earlier run, is written anew from the refined "
             "model; the tiles' inverted models stay in their folders\n");
  EXPECT_EQ(file("grav_setup.log"), log);
  expect_folder("out_grav", "refined.den", "gzinv3d.den");
}

// Every text input saved with a UTF-8 byte-order mark: the run is the run of the same files
// without one, and no output begins with a mark.
TEST_F(AvocetProgram, AByteOrderMarkIsNoPartOfTheText) {
  const char* const inputs[] = {
      "mag_setup.inp",        "topo_points.txt",      "mag_data.txt",         "ubc_mag/mag.obs",
      "ubc_mag/maginv3d.inp", "ubc_mag/maginv3d.sus", "ubc_mag/magsen3d.inp", "ubc_mag/mesh"};
  for (const char* name : inputs) write(name, "\xEF\xBB\xBF" + file(name));
  const ProgramResult run = avocet({"mag_setup.inp"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, expected("mag_console.txt"));
  EXPECT_EQ(file("mag_setup.log"), expected("mag_setup.log"));
  expect_folder("out_mag", "refined.sus", "maginv3d.sus");
}

// An output folder whose name is longer than a name may be ends the run with the path and
// the cause, never by abort, and leaves nothing of it.
TEST_F(AvocetProgram, AnOutputFolderTheSystemRefusesEndsTheRunWithItsCause) {
  std::string setup = file("mag_setup.inp");
  setup.replace(setup.find("out_mag"), 7, std::string(300, 'o'));
  write("mag_setup.inp", setup);
  const ProgramResult run = avocet({"mag_setup.inp"});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.out.find("': File name too long\n"), std::string::npos) << run.out;
  EXPECT_FALSE(exists("grddat.dat"));
}

// A file that the inputs name under a name the system refuses is named with its cause; one
// that is not there gets the program's own words, on the console and in the log.
TEST_F(AvocetProgram, InputNamesTheSystemRefusesAreNamedWithTheirCause) {
  const struct {
    const char* file;  // where the name stands
    const char* name;
    const char* missing;
  } cases[] = {
      {"mag_setup.inp", "topo_points.txt", " that topo file does not exist"},
      {"mag_setup.inp", "mag_data.txt", " that mag data file does not exist"},
      {"ubc_mag/magsen3d.inp", "mag.obs", " the mag.obs file does not exist"},
  };
  const std::string long_name(300, 'n');
  for (const auto& c : cases) {
    const std::string original = file(c.file);
    for (const std::string& name : {long_name, std::string("absent")}) {
      SCOPED_TRACE(std::string(c.name) + " " + name.substr(0, 10));
      std::string text = original;
      text.replace(text.find(c.name), std::strlen(c.name), name);
      write(c.file, text);
      const ProgramResult run = avocet({"mag_setup.inp"});
      EXPECT_EQ(run.exit_code, 1) << run.out;
      if (name == long_name) {
        EXPECT_NE(run.out.find(" cannot open '"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(long_name + "': File name too long\n"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("does not exist"), std::string::npos) << run.out;
      } else {
        EXPECT_TRUE(run.out.ends_with(" " + std::string(c.missing) + "\n")) << run.out;
      }
      EXPECT_FALSE(exists("out_mag"));
    }
    write(c.file, original);
  }
}

TEST_F(AvocetProgram, OldSensitivityMatricesAreDeleted) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  write("out_grav/tile0101/gzinv3d.mtx", "old");
  write("out_grav/tile0301/gzinv3d.mtx", "old");
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  EXPECT_FALSE(exists("out_grav/tile0101/gzinv3d.mtx"));
  EXPECT_FALSE(exists("out_grav/tile0301/gzinv3d.mtx"));
}

}  // namespace

// Avocet's tile scripts run for real under bash: the project's Petrel and Sparrow, and
// stand-ins for the outside programs that record each call, write what the real program
// would, and fail or write nothing where a test asks them to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "avocet_test_support.h"

namespace {

using ostrel::avocet::test::AvocetRun;
using ostrel::test::ProgramResult;
namespace fs = std::filesystem;

// One inversion kind: its setup, output folder, the tiles its iter_all calls, and the tile
// model that the inversion writes and the insertion takes.
struct Kind {
  const char* setup;
  const char* folder;
  std::vector<std::string> called;
  const char* model;
};

const Kind kMagnetic = {"mag_setup.inp", "out_mag", {"tile0101", "tile0201"}, "maginv3d.sus"};
const Kind kGravity = {
    "grav_setup.inp", "out_grav", {"tile0101", "tile0102", "tile0201", "tile0202"}, "gzinv3d.den"};

class AvocetTileScripts : public AvocetRun {
 protected:
  // Writes the stand-ins into "bin". Each records "<tile> <program> <arguments>"; the
  // inversions fail in the tiles named by FAIL, end well without a model in those named by
  // NO_MODEL, and otherwise write "inverted in <tile>"; Ferrule records the model it takes.
  void write_stand_ins() {
    fs::create_directory(here_ / "bin");
    const std::string head =
        "#!/bin/sh\nt=$(basename \"$PWD\")\necho \"$t $(basename \"$0\") $*\" >> '" +
        (here_ / "calls.txt").string() + "'\n";
    const std::string inversion =
        "case \" $FAIL \" in *\" $t \"*) echo \"$t: no convergence\" >&2; exit 3;; esac\n"
        "case \" $NO_MODEL \" in *\" $t \"*) exit 0;; esac\n";
    const struct {
      const char* name;
      std::string body;
    } programs[] = {
        {"magfor3d", ": > magfor3d.mag\n"},
        {"gzfor3d", ": > obs.grv\n"},
        {"Stilt", "cp \"$1\" \"$4\"\n"},
        {"magsen3d", ": > maginv3d.mtx\n"},
        {"gzsen3d", ": > gzinv3d.mtx\n"},
        {"maginv3d", inversion + "echo \"inverted in $t\" > maginv3d.sus\n"},
        {"gzinv3d", inversion + "echo \"inverted in $t\" > gzinv3d.den\n"},
        {"Ferrule",
         "echo \"$t takes $(cat \"$2\")\" >> '" + (here_ / "calls.txt").string() + "'\n"},
    };
    for (const auto& program : programs) {
      write("bin/" + std::string(program.name), head + program.body);
      fs::permissions(here_ / "bin" / program.name, fs::perms::owner_all);
    }
  }

  // Runs iter_all.sh of the folder under bash, with the stand-ins first on the path, then
  // the project's programs, then the system's.
  ProgramResult iter_all(const Kind& kind, const std::string& fail = {},
                         const std::string& no_model = {}) {
    const std::string path = (here_ / "bin").string() + ":" +
                             ostrel::test::program_path("petrel").parent_path().string() + ":" +
                             std::getenv("PATH");
    return ostrel::test::run_program(
        "/usr/bin/env",
        {"PATH=" + path, "FAIL=" + fail, "NO_MODEL=" + no_model, "bash", "iter_all.sh"}, {},
        here_ / kind.folder);
  }

  std::string calls() { return exists("calls.txt") ? file("calls.txt") : std::string(); }
};

TEST_F(AvocetTileScripts, EveryTileInvertedInsertsTheModelItsInversionWrote) {
  write_stand_ins();
  for (const Kind& kind : {kMagnetic, kGravity}) {
    SCOPED_TRACE(kind.setup);
    ASSERT_EQ(avocet({kind.setup}).exit_code, 0);
    fs::remove(here_ / "calls.txt");
    const ProgramResult run = iter_all(kind);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    for (const std::string& tile : kind.called)
      EXPECT_NE(calls().find(tile + " takes inverted in " + tile + "\n"), std::string::npos)
          << calls();
  }
  // The project's Petrel cut each magnetic tile's start model out of the refined model.
  EXPECT_TRUE(exists("out_mag/tile0101/maginv3d.mod"));
  EXPECT_TRUE(exists("out_mag/tile0201/tilenull.sus"));
}

// An inversion that fails, or ends well without writing its model, stops its tile before
// the insertion, even where an earlier run left a tile model; iter_all goes on with the other
// tiles, names the ones that failed and ends with a failure.
TEST_F(AvocetTileScripts, ATileWhoseInversionWroteNoModelInsertsNothing) {
  write_stand_ins();
  for (const Kind& kind : {kMagnetic, kGravity}) {
    SCOPED_TRACE(kind.setup);
    ASSERT_EQ(avocet({kind.setup}).exit_code, 0);
    fs::remove(here_ / "calls.txt");
    const std::string failing = kind.called.front(), silent = kind.called.back();
    for (const std::string& tile : kind.called)
      write(std::string(kind.folder) + "/" + tile + "/" + kind.model, "an earlier run's model\n");
    const ProgramResult run = iter_all(kind, failing, silent);
    EXPECT_NE(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("iter_all.sh: tiles that failed: " + failing + " " + silent + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find(silent + ": " +
                     (kind.model == std::string("maginv3d.sus") ? "maginv3d wrote no maginv3d.sus"
                                                                : "gzinv3d wrote no gzinv3d.den") +
                     ", so nothing is inserted\n"),
        std::string::npos)
        << run.err;
    const std::string record = calls();
    EXPECT_EQ(record.find(failing + " Ferrule"), std::string::npos) << record;
    EXPECT_EQ(record.find(silent + " Ferrule"), std::string::npos) << record;
    EXPECT_EQ(record.find("earlier run"), std::string::npos) << record;
    for (const std::string& tile : {failing, silent})
      EXPECT_FALSE(exists(std::string(kind.folder) + "/" + tile + "/" + kind.model)) << tile;
    // The tiles between still run and insert.
    for (std::size_t n = 1; n + 1 < kind.called.size(); ++n)
      EXPECT_NE(record.find(kind.called[n] + " takes inverted in " + kind.called[n]),
                std::string::npos)
          << record;
  }
}

// The first failing step ends the tile: the project's Petrel refuses a refined model that is
// not there, and nothing after it runs.
TEST_F(AvocetTileScripts, AFailingExtractionStopsTheTileAtOnce) {
  write_stand_ins();
  ASSERT_EQ(avocet({"mag_setup.inp"}).exit_code, 0);
  fs::remove(here_ / "out_mag/refined.sus");
  fs::remove(here_ / "calls.txt");
  const ProgramResult run = iter_all(kMagnetic);
  EXPECT_NE(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("iter_all.sh: tiles that failed: tile0101 tile0201\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(calls(), "");
  EXPECT_FALSE(exists("out_mag/tile0101/tilenull.sus"));
  EXPECT_FALSE(exists("out_mag/tile0101/maginv3d.mod"));
}

}  // namespace

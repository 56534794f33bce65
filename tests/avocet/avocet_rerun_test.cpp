// Avocet run again into a folder that an earlier run wrote: with another tile layout, with
// the update switch, and failing half-way.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "avocet_test_support.h"

namespace {

using ostrel::avocet::test::AvocetRun;
using ostrel::test::folder_tree;
using ostrel::test::ProgramResult;
namespace fs = std::filesystem;

class AvocetRerun : public AvocetRun {
 protected:
  // Replaces lines of the gravity setup.
  void change_setup(const std::string& from, const std::string& to) {
    std::string setup = file("grav_setup.inp");
    const auto at = setup.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    setup.replace(at, from.size(), to);
    write("grav_setup.inp", setup);
  }
  // The gravity setup with larger tiles (two by one) and no observed data.
  void two_tiles_without_data() {
    change_setup("grav_data.txt\n1,1,2,3,4,0.0\n5.0 1.0\n0.5\n", "\n");
    change_setup("2.5 17\n2.5 17\n", "2.5 25\n2.5 25\n");
  }
  // The first line of a mesh file, its cell counts.
  std::string counts_of(const std::string& mesh) {
    const std::string text = file(mesh);
    return text.substr(0, text.find('\n'));
  }
};

// A rerun with other tiles removes the tile folders and scripts the new layout does not have,
// saying so, and clears the folders it uses again of what the earlier run and its scripts left:
// the folder is then the folder a run into an empty one writes. What Avocet did not make, a
// link of a tile's name included, stays.
TEST_F(AvocetRerun, AnotherLayoutLeavesNothingOfTheEarlierTiles) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);  // tiles 3 x 2
  for (const char* earlier : {"gzinv3d.den", "gzinv3d.pre", "gzinv3d.mtx", "grav.dat", "obs.grv",
                              "gzinv3d.mod", "tilenull.den"})
    write(std::string("out_grav/tile0101/") + earlier, "earlier\n");
  write("out_grav/tile0101/notes.txt", "mine\n");
  write("out_grav/notes.txt", "mine\n");
  write("out_grav/tile0301.txt", "mine\n");
  fs::create_directory(here_ / "elsewhere");
  write("elsewhere/gzinv3d.den", "kept\n");
  fs::create_directory_symlink(here_ / "elsewhere", here_ / "out_grav/tile0401");

  two_tiles_without_data();
  const ProgramResult run = avocet({"grav_setup.inp"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string said =
      " removed tile0102, tile0102.bat and tile0102.sh of an earlier run with other tiles\n"
      " removed tile0202, tile0202.bat and tile0202.sh of an earlier run with other tiles\n"
      " removed tile0301, tile0301.bat and tile0301.sh of an earlier run with other tiles\n"
      " removed tile0302, tile0302.bat and tile0302.sh of an earlier run with other tiles\n"
      " tile0401 is left as it is: a link, not a tile folder\n";
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
  EXPECT_NE(file("grav_setup.log").find(said), std::string::npos) << file("grav_setup.log");

  std::map<std::string, std::string> rerun = folder_tree(here_ / "out_grav");
  EXPECT_EQ(rerun["notes.txt"], "mine\n");
  EXPECT_EQ(rerun["tile0101/notes.txt"], "mine\n");
  EXPECT_EQ(rerun["tile0301.txt"], "mine\n");
  EXPECT_TRUE(fs::is_symlink(here_ / "out_grav/tile0401"));
  EXPECT_EQ(file("elsewhere/gzinv3d.den"), "kept\n");
  // The link's entry is named by what it names.
  for (const char* mine : {"notes.txt", "tile0101/notes.txt", "tile0301.txt", "../elsewhere"})
    rerun.erase(mine);

  std::string fresh = file("grav_setup.inp");
  fresh.replace(fresh.find("out_grav"), 8, "out_fresh");
  write("grav_setup.inp", fresh);
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  EXPECT_EQ(rerun, folder_tree(here_ / "out_fresh"));
}

// A rerun that fails after it has removed the earlier tiles puts everything back.
TEST_F(AvocetRerun, AFailedRerunPutsTheEarlierTilesBack) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  write("out_grav/tile0101/gzinv3d.den", "earlier\n");
  // A folder in the place of the first tile's mesh makes the run fail at its last stage.
  fs::remove(here_ / "out_grav/tile0101/mesh");
  fs::create_directory(here_ / "out_grav/tile0101/mesh");
  const auto before = folder_tree(here_.path());
  two_tiles_without_data();
  const ProgramResult run = avocet({"grav_setup.inp"});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  auto after = folder_tree(here_.path());
  after["grav_setup.inp"] = before.at("grav_setup.inp");
  after["grav_setup.log"] = before.at("grav_setup.log");
  EXPECT_EQ(after, before);
}

// An update keeps the tiles' meshes, data and topography: one whose layout is not the
// layout on disk is refused, naming what differs, before it writes anything.
TEST_F(AvocetRerun, AnUpdateWhoseTilesAreNotThoseOnDiskIsRefused) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  // What the earlier run wrote for the first tile, and what a run with an overlap of 2 writes.
  const std::string earlier = counts_of("out_grav/tile0101/mesh");
  change_setup("0 3\n1\n0\n", "0 3\n2\n0\n");
  std::string fresh = file("grav_setup.inp");
  fresh.replace(fresh.find("out_grav"), 8, "out_fresh");
  write("fresh_setup.inp", fresh);
  ASSERT_EQ(avocet({"fresh_setup.inp"}).exit_code, 0);
  const std::string wanted = counts_of("out_fresh/tile0101/mesh");
  ASSERT_NE(earlier, wanted);
  auto cells = [](const std::string& counts) {
    std::istringstream numbers(counts);
    std::string x, y, z;
    numbers >> x >> y >> z;
    return x + " x " + y + " x " + z + " cells";
  };

  const std::string head = " cannot update the tiles: ";
  const std::string tail = "; run without -update to write them anew\n";
  auto expect_refused = [&](const ProgramResult& run, const std::string& difference) {
    EXPECT_EQ(run.exit_code, 1) << run.out;
    const auto at = run.out.rfind(head);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string message = run.out.substr(at);
    EXPECT_TRUE(message.starts_with(head + difference)) << message;
    EXPECT_TRUE(message.ends_with(tail)) << message;
    EXPECT_TRUE(file("grav_setup.log").ends_with(message)) << file("grav_setup.log");
  };

  const auto before = folder_tree(here_ / "out_grav");
  expect_refused(
      avocet({"grav_setup.inp", "-update"}),
      "out_grav/tile0101/mesh has " + cells(earlier) + ", this setup gives " + cells(wanted));
  EXPECT_EQ(folder_tree(here_ / "out_grav"), before);

  // Nothing to update: no earlier run wrote the folder.
  fs::remove_all(here_ / "out_grav");
  expect_refused(avocet({"grav_setup.inp", "-update"}), "out_grav/mesh is not there");
  EXPECT_FALSE(exists("out_grav"));
}

// An update over the tiles of the same layout writes the inputs and the scripts anew and
// leaves every other file as the earlier run wrote it.
TEST_F(AvocetRerun, AnUpdateOverTheSameTilesRewritesOnlyInputsAndScripts) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  write("out_grav/tile0101/gzinv3d.den", "inverted\n");
  auto before = folder_tree(here_ / "out_grav");
  change_setup("1.0 1.0 1.0 1.0", "2.0 2.0 2.0 2.0");
  const ProgramResult run = avocet({"grav_setup.inp", "-update"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out.find("output step 1"), std::string::npos);
  EXPECT_NE(run.out.find(" output step 2: write out refined tile batch files \n"),
            std::string::npos);
  EXPECT_EQ(run.out.find("output step 3"), std::string::npos);
  auto after = folder_tree(here_ / "out_grav");
  std::size_t inputs = 0;
  for (auto& [name, bytes] : before)
    if (name.ends_with("gzinv3d.inp")) {
      const auto at = bytes.find("1.0 1.0 1.0 1.0");
      ASSERT_NE(at, std::string::npos) << name;
      bytes.replace(at, 15, "2.0 2.0 2.0 2.0");
      ++inputs;
    }
  EXPECT_EQ(inputs, 7u);
  EXPECT_EQ(after, before);
}

}  // namespace

// Avocet run again into a folder that an earlier run wrote: with another tile layout, with
// the update switch, and failing half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The tiles of a run's layout, from the counts on its console.
std::set<std::string> tiles_of_run(const std::string& console) {
  auto count = [&](const std::string& label) {
    const auto at = console.find(label);
    return at == std::string::npos ? 0 : std::atoi(console.c_str() + at + label.size());
  };
  std::set<std::string> tiles;
  auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  for (int i = 1; i <= count(" Number of x tiles:"); ++i)
    for (int j = 1; j <= count(" Number of y tiles:"); ++j) tiles.insert("tile" + two(i) + two(j));
  return tiles;
}

// Every "tile" and four digits in a text.
std::set<std::string> tiles_named_in(const std::string& text) {
  std::set<std::string> tiles;
  for (auto at = text.find("tile"); at != std::string::npos; at = text.find("tile", at + 1)) {
    const std::string name = text.substr(at, 8);
    if (name.size() == 8 && std::all_of(name.begin() + 4, name.end(), ::isdigit))
      tiles.insert(name);
  }
  return tiles;
}

// A rerun after every tile was inverted, with the same layout and with fewer tiles, keeps
// each tile's inverted model and predicted data (with fewer tiles, in the reused tiles'
// folders set aside whole, as their meshes change), and with regional removal the data and
// models its scripts made for the inversion. It removes the sensitivity matrices of the
// tiles it writes again, on which their batch files would skip, naming them with their
// count; it leaves the tiles of another layout as they were (a link of a tile's name
// included), naming them, and iter_all does not call them; it says that the merged model is
// written anew. Apart from what it leaves, the folder is the folder a run into an empty one
// writes.
TEST_F(AvocetRerun, ARerunKeepsEveryTilesInversionAndSaysWhatItReplaces) {
  const struct {
    const char* name;
    std::string setup, folder;
    const char *from, *to;  // the change of layout
    std::string matrix, merged;
    std::vector<std::string> kept;  // what the tile scripts wrote that stays
  } cases[] = {
      {"gravity, same layout",
       "grav_setup.inp",
       "out_grav",
       "",
       "",
       "gzinv3d.mtx",
       "gzinv3d.den",
       {"gzinv3d.den", "gzinv3d.pre"}},
      {"gravity, fewer tiles",
       "grav_setup.inp",
       "out_grav",
       "2.5 17\n2.5 17\n",
       "2.5 25\n2.5 25\n",
       "gzinv3d.mtx",
       "gzinv3d.den",
       {"gzinv3d.den", "gzinv3d.pre"}},
      {"magnetic with regional removal, same layout",
       "mag_setup.inp",
       "out_mag",
       "",
       "",
       "maginv3d.mtx",
       "maginv3d.sus",
       {"maginv3d.sus", "maginv3d.pre", "mag.obs", "maginv3d.mod", "tilenull.sus", "magfor3d.mag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string folder : {"out_grav", "out_mag", "out_fresh", "elsewhere"})
      fs::remove_all(here_ / folder);
    std::string setup = ostrel::test::read_file(ostrel::test::data_path("avocet") / c.setup);
    write(c.setup, setup);
    ASSERT_EQ(avocet({c.setup}).exit_code, 0);
    // Stand-ins for iter_all: every tile folder gets its matrix and what its scripts write,
    // and the merged model takes the tiles' models.
    std::set<std::string> earlier;
    for (const auto& entry : fs::directory_iterator(here_ / c.folder))
      if (entry.is_directory()) earlier.insert(entry.path().filename().string());
    ASSERT_FALSE(earlier.empty());
    for (const std::string& tile : earlier) {
      write(c.folder + "/" + tile + "/" + c.matrix, "matrix\n");
      for (const std::string& result : c.kept)
        write(c.folder + "/" + tile + "/" + result, result + " of " + tile + "\n");
    }
    write(c.folder + "/" + c.merged, "merged\n");
    write(c.folder + "/notes.txt", "mine\n");
    fs::create_directory(here_ / "elsewhere");
    fs::create_directory_symlink(here_ / "elsewhere", here_ / c.folder / "tile0401");

    if (*c.from) setup.replace(setup.find(c.from), std::string(c.from).size(), c.to);
    write(c.setup, setup);
    const ProgramResult run = avocet({c.setup});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::set<std::string> ours = tiles_of_run(run.out);
    std::set<std::string> others = earlier;
    others.insert("tile0401");
    std::size_t reused = 0;
    for (const std::string& tile : ours) reused += others.erase(tile);
    ASSERT_GT(reused, 1u);
    // With another layout each reused tile's mesh changes, so its folder, inverted, is set
    // aside whole; with the same layout none is.
    std::set<std::string> aside;
    for (const std::string& tile : ours)
      if (exists(c.folder + "/" + tile + ".earlier")) aside.insert(tile);
    EXPECT_EQ(aside.size(), *c.from ? reused : 0u);
    const std::size_t cleared = reused - aside.size();
    std::string left =
        " tiles of an earlier layout are left as they were; iter_all.bat and iter_all.sh do not "
        "call them:";
    for (const std::string& tile : others) left += " " + tile;
    const std::string said[] = {
        left + "\n",
        cleared == 0
            ? std::string("\n")
            : " removed " + c.matrix + " of an earlier run from " + std::to_string(cleared) +
                  " tiles, so that the scripts compute it anew\n",
        " " + c.merged +
            ", the merged model of an earlier run, is written anew from the refined model; the "
            "tiles' inverted models stay in their folders" +
            std::string(aside.empty() ? ""
                                      : ", those made on another mesh in the folders set aside") +
            "\n"};
    const std::string log = file(c.setup.substr(0, c.setup.size() - 4) + ".log");
    for (const std::string& text : {run.out, log})
      for (const std::string& line : said) EXPECT_NE(text.find(line), std::string::npos) << text;

    for (const std::string& tile : earlier) {
      SCOPED_TRACE(tile);
      const std::string where = c.folder + "/" + tile + (aside.contains(tile) ? ".earlier" : "");
      for (const std::string& result : c.kept)
        EXPECT_EQ(file(where + "/" + result), result + " of " + tile + "\n");
      EXPECT_EQ(exists(where + "/" + c.matrix), !ours.contains(tile) || aside.contains(tile));
    }
    const std::set<std::string> called = tiles_named_in(file(c.folder + "/iter_all.sh"));
    EXPECT_FALSE(called.empty());
    for (const std::string& tile : called) EXPECT_TRUE(ours.contains(tile)) << tile;

    // What stays besides a fresh run's files: the scripts' files, the other tiles, the tiles
    // set aside, the note.
    std::map<std::string, std::string> rerun = folder_tree(here_ / c.folder);
    std::erase_if(rerun, [&](const auto& entry) {
      const std::string& name = entry.first;
      return others.contains(name.substr(0, 8)) ||
             (aside.contains(name.substr(0, 8)) && name.substr(8).starts_with(".earlier")) ||
             name == "notes.txt" || name == "../elsewhere" ||
             std::any_of(c.kept.begin(), c.kept.end(), [&](const std::string& result) {
               return name.starts_with("tile") && name.ends_with("/" + result);
             });
    });
    std::string fresh = setup;
    fresh.replace(fresh.find(c.folder), c.folder.size(), "out_fresh");
    write("fresh_setup.inp", fresh);
    ASSERT_EQ(avocet({"fresh_setup.inp"}).exit_code, 0);
    EXPECT_EQ(rerun, folder_tree(here_ / "out_fresh"));

    // An update over the folder is not refused for the tiles the rerun left.
    const ProgramResult update = avocet({c.setup, "-update"});
    EXPECT_EQ(update.exit_code, 0) << update.out;
  }
}

// A rerun that fails after it has removed an earlier matrix and set an inverted tile aside
// puts everything back.
TEST_F(AvocetRerun, AFailedRerunPutsTheEarlierTilesBack) {
  ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
  write("out_grav/tile0101/gzinv3d.den", "earlier\n");
  write("out_grav/tile0101/gzinv3d.mtx", "earlier\n");
  write("out_grav/tile0201/gzinv3d.mtx", "earlier\n");
  // A folder in the place of the second tile's mesh makes the run fail at its last stage.
  fs::remove(here_ / "out_grav/tile0201/mesh");
  fs::create_directory(here_ / "out_grav/tile0201/mesh");
  const auto before = folder_tree(here_.path());
  two_tiles_without_data();
  const ProgramResult run = avocet({"grav_setup.inp"});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  auto after = folder_tree(here_.path());
  after["grav_setup.inp"] = before.at("grav_setup.inp");
  after["grav_setup.log"] = before.at("grav_setup.log");
  EXPECT_EQ(after, before);
}

// Cells of the mesh file's first line, nx * ny * nz.
long cells_in(const std::string& mesh) {
  std::istringstream counts(mesh.substr(0, mesh.find('\n')));
  long nx = 0, ny = 0, nz = 0;
  counts >> nx >> ny >> nz;
  return nx * ny * nz;
}

// A rerun with another layout over tiles that were inverted never leaves an inverted model
// beside a mesh it does not fit: each tile folder whose mesh the run changes is set aside
// whole under a name of its own (another one when that name is taken), named on the console
// and in the log, and the tile is written as a run into an empty folder writes it. A tile
// whose mesh stays keeps its model.
TEST_F(AvocetRerun, AnotherLayoutSetsAsideEachInvertedTileWhoseMeshItChanges) {
  const struct {
    const char* name;
    const char *from, *to;  // the change of layout
  } cases[] = {
      {"larger tiles", "2.5 17\n2.5 17\n", "2.5 25\n2.5 25\n"},
      {"tiles of 21 cells", "2.5 17\n2.5 17\n", "2.5 21\n2.5 21\n"},
      {"another overlap", "0 3\n1\n0\n", "0 3\n2\n0\n"},
      {"larger tiles along y only", "2.5 17\n2.5 17\n", "2.5 17\n2.5 25\n"},
  };
  const std::string original = file("grav_setup.inp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string folder : {"out_grav", "out_fresh"}) fs::remove_all(here_ / folder);
    write("grav_setup.inp", original);
    std::string changed = original;
    changed.replace(changed.find(c.from), std::string(c.from).size(), c.to);

    ASSERT_EQ(avocet({"grav_setup.inp"}).exit_code, 0);
    // Two rounds over inverted tiles: to the changed layout, then back, when the names the
    // first round took are taken.
    std::map<std::string, std::string> aside_before;  // set-aside folder -> tile it was
    for (const std::string& layout : {changed, original}) {
      write("grav_setup.inp", layout);
      // Stand-ins for the inversions: each tile's model fits the mesh beside it.
      std::set<std::string> inverted;
      for (const auto& entry : fs::directory_iterator(here_ / "out_grav")) {
        const std::string tile = entry.path().filename().string();
        if (!entry.is_directory() || tile.size() != 8) continue;
        std::string model;
        for (long n = cells_in(file("out_grav/" + tile + "/mesh")); n > 0; --n)
          model += "0.0" + std::to_string(n % 10) + "\n";
        write("out_grav/" + tile + "/gzinv3d.den", model);
        write("out_grav/" + tile + "/gzinv3d.pre", "predicted of " + tile + "\n");
        inverted.insert(tile);
      }
      write("out_grav/gzinv3d.den", "the merged model of the tiles\n");
      const auto before = folder_tree(here_ / "out_grav");
      std::set<std::string> folders_before;
      for (const auto& entry : fs::directory_iterator(here_ / "out_grav"))
        folders_before.insert(entry.path().filename().string());
      const ProgramResult run = avocet({"grav_setup.inp"});
      ASSERT_EQ(run.exit_code, 0) << run.out;

      // Every folder that holds a model holds the mesh it fits.
      std::size_t models = 0;
      for (const auto& entry : fs::directory_iterator(here_ / "out_grav")) {
        if (!entry.is_directory() || !fs::exists(entry.path() / "gzinv3d.den")) continue;
        const std::string name = entry.path().filename().string();
        const std::string model = file("out_grav/" + name + "/gzinv3d.den");
        EXPECT_EQ(std::count(model.begin(), model.end(), '\n'),
                  cells_in(file("out_grav/" + name + "/mesh")))
            << name;
        ++models;
      }
      EXPECT_GE(models, inverted.size());

      // The folders set aside are the earlier tiles whole, and the run names each.
      std::map<std::string, std::string> aside;
      for (const auto& entry : fs::directory_iterator(here_ / "out_grav")) {
        const std::string name = entry.path().filename().string();
        if (folders_before.contains(name)) continue;
        const auto dot = name.find(".earlier");
        if (dot == std::string::npos) continue;
        aside[name] = name.substr(0, dot);
      }
      ASSERT_FALSE(aside.empty());
      std::string named;
      for (const auto& [name, tile] : aside) {
        EXPECT_TRUE(inverted.contains(tile)) << name;
        std::map<std::string, std::string> whole;
        for (const auto& [file_name, bytes] : before)
          if (file_name.starts_with(tile + "/")) whole[file_name.substr(tile.size() + 1)] = bytes;
        EXPECT_EQ(folder_tree(here_ / "out_grav" / name), whole) << name;
        if (aside_before.contains(tile + ".earlier")) {
          EXPECT_EQ(name, tile + ".earlier2");
        } else {
          EXPECT_EQ(name, tile + ".earlier");
        }
        const std::string said = " " + tile + " as " + name;
        for (const std::string& text : {run.out, file("grav_setup.log")})
          EXPECT_NE(text.find(said), std::string::npos) << text;
      }
      for (const auto& [name, tile] : aside) aside_before[name] = tile;
      // The merged model's note says where the models of the tiles set aside went.
      EXPECT_NE(run.out.find("the tiles' inverted models stay in their folders, those made on "
                             "another mesh in the folders set aside\n"),
                std::string::npos)
          << run.out;

      // Each tile the run wrote anew is the tile of a run into an empty folder.
      std::string fresh = layout;
      fresh.replace(fresh.find("out_grav"), 8, "out_fresh");
      write("fresh_setup.inp", fresh);
      fs::remove_all(here_ / "out_fresh");
      ASSERT_EQ(avocet({"fresh_setup.inp"}).exit_code, 0);
      for (const auto& [name, tile] : aside)
        EXPECT_EQ(folder_tree(here_ / "out_grav" / tile), folder_tree(here_ / "out_fresh" / tile))
            << tile;
    }
  }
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

// An update keeps the data files: one whose data settings would write other data than the
// refined observation file or a tile's data file holds is refused, naming the setting, the
// first line that differs and both numbers, and nothing changes; so is one that adds or
// takes away the topography, or whose topography settings would write other topography
// files, naming the first line that differs and both texts, or whose interpolation method
// would write another refined model. A setting written another way, or another method
// that gives the same model, is updated.
TEST_F(AvocetRerun, AnUpdateWhoseDataSettingsChangedIsRefusedNamingTheSetting) {
  const std::string head = " cannot update the tiles: ";
  const std::string differ = " differ from those of the run it updates: ";
  const struct {
    const char* name;
    // The fixture's setup text, and what takes its place for the run and for its update.
    std::string setup, fixture, earlier, later;
    std::string message;                  // after the head; empty: the update goes on
    std::string anew = "the data files";  // what a run without -update would write anew
  } cases[] = {
      {"data errors", "grav_setup.inp", "5.0 1.0\n0.5\n", "0 0.005\n0.5\n", "0 0.02\n0.5\n",
       "the data errors (setup record 6: percent error 0, error floor 0.02)" + differ +
           "out_grav/grav.obs line 2 holds the error 0.0050 where this setup gives 0.0200"},
      {"regional level", "grav_setup.inp", "5.0 1.0\n0.5\n", "5.0 1.0\n0.5\n", "5.0 1.0\n0.7\n",
       "the data values (setup record 5: value column 4; record 7: regional level 0.7)" + differ +
           "out_grav/grav.obs line 2 holds the value 0.0000 where this setup gives -0.2000"},
      {"elevation shift", "grav_setup.inp", "1,1,2,3,4,0.0\n", "1,1,2,3,4,0.0\n", "1,1,2,3,4,2.0\n",
       "the data elevations (setup record 5: elevation column 3, elevation shift 2)" + differ +
           "out_grav/grav.obs line 2 holds the elevation 105.0 where this setup gives 107.0"},
      {"header lines", "grav_setup.inp", "1,1,2,3,4,0.0\n", "1,1,2,3,4,0.0\n", "2,1,2,3,4,0.0\n",
       "the data file and the lines and columns it is read from (setup records 4 and 5: "
       "'grav_data.txt')" +
           differ +
           "out_grav/grav.obs line 2 holds a datum at x 151.2, y 1151.2 where this setup gives x "
           "152.0, y 1152.0"},
      {"no data file", "grav_setup.inp", "grav_data.txt\n1,1,2,3,4,0.0\n5.0 1.0\n0.5\n",
       "grav_data.txt\n1,1,2,3,4,0.0\n5.0 1.0\n0.5\n", "\n",
       "the data file (setup record 4 names none)" + differ +
           "out_grav/grav.obs holds data where this setup gives none"},
      {"magnetic errors with regional removal", "mag_setup.inp", "5.0 1.0\n20.0\n",
       "5.0 1.0\n20.0\n", "5.0 2.0\n20.0\n",
       "the data errors (setup record 6: percent error 5, error floor 2)" + differ +
           "out_mag/mag.obs line 4 holds the error 6.00 where this setup gives 7.00"},
      {"topography taken away", "mag_setup.inp", "topo_points.txt\n2 2 3 4 0.0\n",
       "topo_points.txt\n2 2 3 4 0.0\n", "\n",
       "the topography (setup record 2 names none) differs from that of the run it updates: "
       "out_mag/topo.dat is there, where this setup gives no topography"},
      {"topography added", "grav_setup.inp", "ubc_grav\n\n", "ubc_grav\n\n",
       "ubc_grav\ntopo_points.txt\n2 2 3 4 0.0\n",
       "the topography (setup record 2: 'topo_points.txt') differs from that of the run it "
       "updates: out_grav/topo.idx is not there, where this setup gives one"},
      {"topography shift", "mag_setup.inp", "topo_points.txt\n2 2 3 4 0.0\n",
       "topo_points.txt\n2 2 3 4 0.0\n", "topo_points.txt\n2 2 3 4 10.0\n",
       "the topography (setup record 2: 'topo_points.txt'; record 3: elevation column 4, "
       "topography shift 10) differs from that of the run it updates: out_mag/topo.dat line 2 "
       "holds '40.0      1040.0        95.0        93.0     1' where this setup gives '40.0      "
       "1040.0       100.0       103.0     0'"},
      {"gravity topography shift", "grav_setup.inp", "ubc_grav\n\n",
       "ubc_grav\ntopo_points.txt\n2 2 3 4 0.0\n", "ubc_grav\ntopo_points.txt\n2 2 3 4 -60.0\n",
       "the topography (setup record 2: 'topo_points.txt'; record 3: elevation column 4, "
       "topography shift -60) differs from that of the run it updates: out_grav/topo.idx line 2 "
       "holds '1     1     1' where this setup gives '1     1     4'"},
      {"errors written another way", "grav_setup.inp", "5.0 1.0\n", "5.0 1.0\n", "5 1\n", ""},
      {"model interpolation", "mag_setup.inp", "1 1\n", "1 1\n", "1 0\n",
       "the refined model (setup record 13: interpolation method 0; the model "
       "'ubc_mag/maginv3d.sus' it interpolates) differs from that of the run it updates: "
       "out_mag/refined.sus line 2 holds '0.358333E-02' where this setup gives '0.343832E-02'",
       "the refined model"},
      {"gravity model interpolation", "grav_setup.inp", "0 3\n", "0 3\n", "0 1\n",
       "the refined model (setup record 13: interpolation method 1; the model "
       "'ubc_grav/gzinv3d.den' it interpolates) differs from that of the run it updates: "
       "out_grav/refined.den line 1 holds '0.623145E-01' where this setup gives '0.600000E-01'",
       "the refined model"},
      {"nearest neighbour either way", "grav_setup.inp", "0 3\n", "0 2\n", "0 5\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string folder : {"out_grav", "out_mag"}) fs::remove_all(here_ / folder);
    std::string setup = ostrel::test::read_file(ostrel::test::data_path("avocet") / c.setup);
    // The earlier run's settings in the place of the fixture's.
    const auto at = setup.find(c.fixture);
    ASSERT_NE(at, std::string::npos);
    setup.replace(at, c.fixture.size(), c.earlier);
    write(c.setup, setup);
    ASSERT_EQ(avocet({c.setup}).exit_code, 0);
    setup.replace(setup.find(c.earlier), c.earlier.size(), c.later);
    write(c.setup, setup);
    const std::string log = c.setup.substr(0, c.setup.size() - 4) + ".log";
    auto before = folder_tree(here_.path());
    const ProgramResult update = avocet({c.setup, "-update"});
    if (c.message.empty()) {
      EXPECT_EQ(update.exit_code, 0) << update.out;
      continue;
    }
    EXPECT_EQ(update.exit_code, 1) << update.out;
    const std::string tail = "; run without -update to write " + c.anew + " anew\n";
    EXPECT_TRUE(update.out.ends_with(head + c.message + tail)) << update.out;
    EXPECT_TRUE(file(log).ends_with(head + c.message + tail)) << file(log);
    auto after = folder_tree(here_.path());
    before.erase(log);
    after.erase(log);
    EXPECT_EQ(after, before);
  }
}

}  // namespace

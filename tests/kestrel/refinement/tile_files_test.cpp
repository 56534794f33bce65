// The texts of the tile files: the tile inputs of each method, the sections of the tile
// batch file, the insertion line, and what the tile batch file does when a step fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/refinement/tile_batch_file.h"
#include "kestrel/refinement/tile_input_files.h"
#include "support/batch_walk.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// One tile over a 10 x 10 x 5 mesh of 100 m cells: window and core nodes 1 to 11.
struct OneTile {
  inversion_definition d;
  checked_values checked;
  new_mesh mesh;
  tiling_state tiling;

  OneTile() {
    init_form_inversion_parameters(d, nullptr);
    d.refinement_mode = refinement_mode::refined;
    d.cell_count = {10, 10, 4, 0};
    d.tile_z_blend = 1;
    d.use_expanded_mesh = 0;
    d.number_of_threads = 2;
    d.initial_model = "null";
    d.weighting_model = "null";
    allocate_new_mesh(mesh, 10, 10, 5);
    mesh.x_widths.assign(10, 100);
    mesh.y_widths.assign(10, 100);
    mesh.z_widths.assign(5, 100);
    derive_nodes(mesh, 0, 0, 0);
    tiling.nxt = tiling.nyt = 1;
    tiling.x_tile_windows = {{1, 1, 11, 11}};
    tiling.y_tile_windows = {{1, 1, 11, 11}};
  }

  std::string input(inversion_method method) {
    d.inversion_method = method;
    const inversion_run run{d, checked, output_mode::create, 10, 10, 5, ""};
    return tile_inversion_input_file(run, 1).text;
  }

  std::string batch(inversion_method method) {
    d.inversion_method = method;
    const tile_batch_context context{
        d, checked, mesh, tiling, " 2", "..\\old\\mesh", "..\\old\\model.sus"};
    return tile_batch_text(context, 1, 1, "..\\old\\");
  }
};

TEST(TileFiles, InputsFollowEachMethodsLayoutWithTheTileNames) {
  struct Case {
    inversion_method method;
    std::string text;
  };
  const Case cases[] = {
      {inversion_method::ubc_magnetic_v3,
       "1\r\n1\r\n 1  0.02\r\nmag.obs\r\nmaginv3d.mtx\r\nnull\r\nmaginv3d.mod\r\nnull\r\n"
       "null\r\n0\r\n"},
      {inversion_method::ubc_gravity_v3,
       "1\r\n1\r\n 1  0.02\r\ngrav.obs\r\ngzinv3d.mtx\r\nnull\r\ngzinv3d.mod\r\nnull\r\nnull\r\n"
       "null\r\n0\r\n"},
      {inversion_method::ubc_gravity_v5,
       "1\r\n 1  0.02\r\ngrav.obs\r\ngzinv3d.mtx\r\nVALUE 0.0\r\ngzinv3d.mod\r\nnull\r\n"
       "VALUE -2.0\r\nVALUE 2.0\r\nnull\r\nSMOOTH_MOD\r\nnull\r\n"},
      {inversion_method::ubc_magnetic_v5,
       "1\r\n 1  0.02\r\nmag.obs\r\nmaginv3d.mtx\r\nVALUE 0.0\r\nmaginv3d.mod\r\nnull\r\n"
       "VALUE -2.0\r\nVALUE 2.0\r\nnull\r\nSMOOTH_MOD\r\nnull\r\n"},
  };
  for (const Case& c : cases) {
    OneTile tile;
    tile.d.model_bounds = {"null", "null"};
    tile.d.alpha_mode = 0;
    tile.d.smoothness_weighting = 0;
    EXPECT_EQ(tile.input(c.method), c.text) << code_of(c.method);
  }
  // UBC Gravity V2 keeps its own layout.
  OneTile v2;
  EXPECT_TRUE(v2.input(inversion_method::ubc_gravity_v2).starts_with("1 "));
  EXPECT_NE(v2.input(inversion_method::ubc_gravity_v2).find("\r\nmesh\r\n"), std::string::npos);
}

TEST(TileFiles, BatchSectionsOfEachMethod) {
  struct Case {
    inversion_method method;
    std::function<void(OneTile&)> edit;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {inversion_method::ubc_gravity_v2,
       [](OneTile&) {},
       {"\r\n@if exist gzinv3d.mtx goto skipsen:\r\ngzsen3d mesh grav.obs topo.dat\r\n "
        "\r\n:skipsen",
        "\r\n@if exist gzinv3d.rho goto RestartInversion:\r\ngzinv3d gzinv3d.inp\r\n",
        "\r\nplover grav.obs gzinv3d.pre error.dat mesh\r\n"
        "Ferrule mesh gzinv3d.den ..\\mesh ..\\gzinv3d.den 1 10 1 10 1 5 10 1\r\n"}},
      {inversion_method::ubc_magnetic_v5,
       [](OneTile&) {},
       {"\r\n@if exist maginv3d.mtx goto skipsen:\r\npfweight mag_weights.inp 2\r\n"
        "magsen3d magsen3d.inp\r\n"}},
      {inversion_method::ubc_gravity_v5,
       [](OneTile& t) { t.d.initial_model = "C:\\models\\start.den"; },
       {"\r\n \r\nrem extract initial model\r\n \r\n"
        "Petrel ..\\mesh ..\\start.den start.den 1 10 1 10 1 5\r\n \r\n",
        "\r\npfweight gz_weights.inp 2\r\ngzsen3d gzsen3d.inp\r\n"}},
      {inversion_method::ubc_magnetic_v4,
       [](OneTile& t) {
         t.checked.reference_model_used = t.checked.rock_model_used = true;
         t.d.reference_model = "ref.sus";
         t.d.rock_property_model = "rocks.csv";
         t.d.rock_properties_application = 0;
         t.d.use_expanded_mesh = 1;
       },
       {"\r\nrem extract reference model\r\n \r\n"
        "Petrel ..\\mesh ..\\ref.sus mag3d_ref.sus 1 10 1 10 1 5 -Expand -Ref ..\\rocks.csv\r\n"}},
      {inversion_method::corvex,
       [](OneTile& t) {
         t.checked.data_type_count = 2;
         t.checked.sensitivity_files = {"a.mtx", "b.mtx", "", "", "", ""};
         t.d.use_cluster_controller = 0;
         t.d.tile_coarse_model = 1;
         t.d.tile_xy_blend = 0;
       },
       {"\r\nbowline \"..\\old\\a.mtx|..\\old\\b.mtx\" tilenull.den grav_null.obs grav.obs "
        "MASK=0\r\n",
        "\r\n@if not exist a.mtx goto doMTX:\r\n@if not exist b.mtx goto doMTX:\r\n"
        "goto skipsen:\r\n \r\n:doMTX\r\npelorus pelorus.inp\r\n \r\n:skipsen\r\n",
        "\r\nReamer mesh corvex.den ..\\mesh ..\\corvex.den 1 10 1 10 1 5\r\n"}},
  };
  for (const Case& c : cases) {
    OneTile tile;
    tile.d.obs_data_types = {0, -1, -1, -1, -1, -1};
    c.edit(tile);
    // The sections as read without the failure checks between their lines.
    std::string text = tile.batch(c.method);
    for (auto at = text.find("\r\n@if "); at != std::string::npos; at = text.find("\r\n@if ", at)) {
      const auto end = text.find("\r\n", at + 2);
      if (text.substr(at, end - at).find(" (echo ") != std::string::npos)
        text.erase(at, end - at);
      else
        at = end;
    }
    for (const std::string& part : c.parts)
      EXPECT_NE(text.find(part), std::string::npos) << code_of(c.method) << "\n" << text;
  }
}

TEST(TileFiles, InsertLineBlends) {
  struct Case {
    int xy_blend, z_blend;
    std::string tail;
  };
  const Case cases[] = {
      {2, 3, " 1 7 2 3"},
      {2, 0, " 1 7 2"},
      {0, 3, " 1 7"},  // no x/y blend: neither blend is written
  };
  for (const Case& c : cases) {
    OneTile tile;
    tile.d.inversion_method = inversion_method::ubc_magnetic_v4;
    tile.d.obs_data_types = {1, -1, -1, -1, -1, -1};
    tile.d.tile_xy_blend = c.xy_blend;
    tile.d.tile_z_blend = c.z_blend;
    EXPECT_EQ(tile_insert_line(tile.d, tile.tiling, 1, 1, 7),
              "Ferrule mesh maginv3d.sus ..\\mesh ..\\maginv3d.sus 1 10 1 10" + c.tail);
  }
}

namespace fs = std::filesystem;

// A tile batch file walked in a scratch inversion folder with stand-ins for the programs it
// calls. An earlier run left its model and predicted data in the tile folder. The stand-ins
// write what their programs write: the residual its observation file, the sensitivity
// programs the matrices, the inversion its model and predicted data (unless told not to);
// a failing one has written half of it. Heron, failing, sets its matrix aside. The
// insertion records the model it finds.
class TileBatchWalk {
 public:
  TileBatchWalk(const std::string& text, std::string inversion, std::string model,
                std::vector<std::string> matrices)
      : inversion_(std::move(inversion)), model_(std::move(model)), matrices_(std::move(matrices)) {
    fs::create_directories(tile());
    fs::create_directories(folder() / "old");
    test::write_file(folder() / "old" / "mesh", "mesh");
    test::write_file(tile() / "mag.dat", "data");
    test::write_file(tile() / "grav.dat", "data");
    test::write_file(tile() / model_, "stale");
    test::write_file(tile() / (inversion_ + ".pre"), "stale");
    test::write_file(folder() / "tile0101.bat", text);
  }

  fs::path folder() const { return scratch_.path() / "inv"; }
  fs::path tile() const { return folder() / "tile0101"; }

  // Runs the batch file; the program run in the place `failing` (from 1) ends with status 7.
  int run(std::size_t failing = 0, bool inversion_writes = true) {
    ran.clear();
    inserted.clear();
    test::BatchWorld world;
    world.folder = fs::canonical(folder());
    world.program = [&](const std::string& line, const fs::path& where) {
      ran.push_back(line);
      // START leaves the status of the task list search: 1 when the server was not running.
      if (line.starts_with("tasklist")) return 1;
      const bool fails = ran.size() == failing;
      const std::string written = fails ? "half" : "whole";
      std::istringstream words(line);
      std::string word, input, minus, response, output;
      words >> word >> input >> minus >> response >> output;
      if (word == "Stilt") test::write_file(where / output, written);
      if (word == "magsen3d" || word == "gzsen3d" || word == "pelorus" ||
          (word == "heron" && !fails))
        for (const std::string& matrix : matrices_) test::write_file(where / matrix, written);
      if (word == inversion_ && inversion_writes) {
        test::write_file(where / model_, written);
        test::write_file(where / (inversion_ + ".pre"), written);
      }
      if (fails) return 7;
      if (word == "Ferrule" || word == "Reamer") inserted = test::read_file(where / model_);
      return 0;
    };
    const int status = test::walk_batch(world, folder() / "tile0101.bat");
    echoed = world.echoed;
    ended_in_inversion_folder = world.folder == fs::canonical(folder());
    return status;
  }

  std::vector<std::string> ran;
  std::string inserted;
  std::string echoed;
  bool ended_in_inversion_folder = false;

 private:
  test::ScratchFolder scratch_;
  std::string inversion_, model_;
  std::vector<std::string> matrices_;
};

// Every section of the tile batch file, over the methods and options that write them.
TEST(TileFiles, EveryStepStopsTheTileWhenItFailsAndOnlyThisRunsModelIsInserted) {
  struct Case {
    inversion_method method;
    std::function<void(OneTile&)> edit;
    std::string inversion, model;
    std::vector<std::string> matrices;
  };
  const auto models = [](OneTile& t) {
    t.d.initial_model = "C:\\models\\start.sus";
    t.d.reference_model = "ref.sus";
    t.d.model_bounds = {"low.sus", "high.sus"};
    t.checked.reference_model_used = t.checked.bounds_model_used = true;
  };
  const Case cases[] = {
      {inversion_method::ubc_magnetic_v4, models, "maginv3d", "maginv3d.sus", {"maginv3d.mtx"}},
      {inversion_method::ubc_magnetic_v4,
       [&](OneTile& t) {
         models(t);
         t.checked.rock_model_used = true;
         t.d.rock_property_model = "rocks.csv";
         t.d.rock_properties_application = 0;
       },
       "maginv3d",
       "maginv3d.sus",
       {"maginv3d.mtx"}},
      {inversion_method::ubc_gravity_v5,
       [&](OneTile& t) {
         models(t);
         t.d.tile_coarse_model = 1;
       },
       "gzinv3d",
       "gzinv3d.den",
       {"gzinv3d.mtx"}},
      {inversion_method::ubc_magnetic_v5,
       [](OneTile& t) { t.d.tile_coarse_model = 0; },
       "maginv3d",
       "maginv3d.sus",
       {"maginv3d.mtx"}},
      {inversion_method::ubc_gravity_v2,
       [](OneTile&) {},
       "gzinv3d",
       "gzinv3d.den",
       {"gzinv3d.mtx"}},
      {inversion_method::corvex,
       [](OneTile& t) {
         t.d.tile_coarse_model = 1;
         t.d.use_cluster_controller = 1;
       },
       "corvex",
       "corvex.sus",
       {"corvex.mtx"}},
      {inversion_method::corvex,
       [](OneTile& t) {
         t.d.obs_data_types = {0, 2, -1, -1, -1, -1};
         t.checked.data_type_count = 2;
         t.checked.sensitivity_files = {"a.mtx", "b.mtx", "", "", "", ""};
         t.d.use_cluster_controller = 0;
       },
       "corvex",
       "corvex.den",
       {"a.mtx", "b.mtx"}},
  };
  for (const Case& c : cases) {
    OneTile tile;
    c.edit(tile);
    const std::string text = tile.batch(c.method);
    SCOPED_TRACE(std::to_string(code_of(c.method)) + "\n" + text);

    // Read as text, every branch: each line that runs a program is followed by its check
    // (the task server's start alone, which Heron's check covers).
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line == " " || line.starts_with("@") || line.starts_with(":") ||
          line.starts_with("rem ") || line.starts_with("goto ") || line.starts_with("cd ") ||
          line.starts_with("tasklist "))
        continue;
      const std::string word = line.substr(0, line.find(' '));
      ASSERT_LT(i + 1, lines.size()) << line;
      const std::string& check = lines[i + 1];
      EXPECT_TRUE(check.starts_with("@if %errorlevel% neq 0 (echo tile0101: " + word +
                                    " failed with status %errorlevel% & ") &&
                  check.ends_with(" goto TileFailed)"))
          << line << "\n"
          << check;
    }

    // Every program succeeds: this run's model is inserted, last, and the batch file ends
    // with status 0 in the inversion folder.
    TileBatchWalk walk(text, c.inversion, c.model, c.matrices);
    ASSERT_EQ(walk.run(), 0) << walk.echoed;
    EXPECT_EQ(walk.inserted, "whole");
    ASSERT_FALSE(walk.ran.empty());
    EXPECT_TRUE(
        walk.ran.back().starts_with(c.method == inversion_method::corvex ? "Reamer " : "Ferrule "));
    EXPECT_TRUE(walk.ended_in_inversion_folder);
    const std::vector<std::string> steps = walk.ran;

    // Each program failing in turn: nothing after it runs, the stale model is not
    // inserted, the step is named, and the batch file ends with status 1 where it began.
    // Run again, the failed step runs again: what it half wrote is not taken for done.
    for (std::size_t failing = 1; failing <= steps.size(); ++failing) {
      const std::string& step = steps[failing - 1];
      if (step.starts_with("tasklist")) continue;
      TileBatchWalk failed(text, c.inversion, c.model, c.matrices);
      EXPECT_EQ(failed.run(failing), 1) << step;
      EXPECT_EQ(failed.ran.size(), failing) << step;
      EXPECT_EQ(failed.inserted, "") << step;
      EXPECT_EQ(failed.echoed,
                "tile0101: " + step.substr(0, step.find(' ')) + " failed with status 7\n");
      EXPECT_TRUE(failed.ended_in_inversion_folder) << step;
      const std::string failed_line = failed.ran.back();
      EXPECT_EQ(failed.run(), 0) << step;
      EXPECT_NE(std::find(failed.ran.begin(), failed.ran.end(), failed_line), failed.ran.end())
          << step;
      EXPECT_EQ(failed.inserted, "whole") << step;
    }

    // An inversion that ends well but writes no model: the model of the earlier run is
    // not taken for it.
    TileBatchWalk silent(text, c.inversion, c.model, c.matrices);
    EXPECT_EQ(silent.run(0, false), 1);
    EXPECT_EQ(silent.inserted, "");
    EXPECT_EQ(silent.echoed, "tile0101: " + c.inversion + " wrote no " + c.model + "\n");
    EXPECT_TRUE(silent.ended_in_inversion_folder);

    // A restart, with the inversion's restart file of the earlier run: it resumes, and its
    // model is inserted.
    TileBatchWalk restart(text, c.inversion, c.model, c.matrices);
    const std::string restart_file = c.inversion + (c.model.ends_with(".sus") ? ".kap" : ".rho");
    test::write_file(restart.tile() / restart_file, "checkpoint");
    ASSERT_EQ(restart.run(), 0) << restart.echoed;
    EXPECT_NE(std::find(restart.ran.begin(), restart.ran.end(),
                        c.inversion + " " + c.inversion + ".restart"),
              restart.ran.end());
    EXPECT_EQ(restart.inserted, "whole");
    EXPECT_EQ(test::read_file(restart.tile() / restart_file), "checkpoint");
  }
}

// A tile folder that is missing: the batch file stops before any line can touch the
// inversion folder's files.
TEST(TileFiles, ATileBatchFileWithoutItsFolderStopsAtOnce) {
  OneTile tile;
  TileBatchWalk walk(tile.batch(inversion_method::ubc_magnetic_v4), "maginv3d", "maginv3d.sus",
                     {"maginv3d.mtx"});
  test::write_file(walk.folder() / "maginv3d.sus", "whole model");
  fs::remove_all(walk.tile());
  EXPECT_EQ(walk.run(), 1);
  EXPECT_TRUE(walk.ran.empty());
  EXPECT_EQ(walk.echoed, "tile0101: cannot enter the folder tile0101\n");
  EXPECT_EQ(test::read_file(walk.folder() / "maginv3d.sus"), "whole model");
  EXPECT_TRUE(walk.ended_in_inversion_folder);
}

}  // namespace
}  // namespace ostrel::kestrel

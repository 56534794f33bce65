// The texts of the tile files: the tile inputs of each method, the sections of the tile
// batch file and the insertion line.
#include <gtest/gtest.h>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/refinement/tile_batch_file.h"
#include "kestrel/refinement/tile_input_files.h"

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
    const std::string text = tile.batch(c.method);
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

}  // namespace
}  // namespace ostrel::kestrel

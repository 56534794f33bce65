#include "kestrel/files/model_topography.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/recording_prompt.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// 2 x 2 columns of 10 m from (0, 0), four cells of 10 m down from 0.
inversion_mesh small_mesh() {
  inversion_mesh mesh;
  allocate_mesh_arrays(mesh, 2, 2, 4);
  mesh.nx = mesh.ny = 2;
  mesh.nz = 4;
  mesh.x_widths.assign(2, 10);
  mesh.y_widths.assign(2, 10);
  mesh.z_widths.assign(4, 10);
  mesh.x_nodes = {0, 10, 20};
  mesh.y_nodes = {0, 10, 20};
  mesh.z_nodes = {0, -10, -20, -30, -40};
  mesh.x_centres = {5, 15};
  mesh.y_centres = {5, 15};
  return mesh;
}

// A model whose columns (x, y) begin at the given cell (0 from the top; 3 = bottom only).
inversion_model model_with_tops(const test::ScratchFolder& folder, std::array<int, 4> tops) {
  inversion_model model;
  model.model_loaded = true;
  model.model_path = (folder / "ridge.sus").string();
  model.model_values.assign(16, 0.0f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int z = 0; z < tops[y * 2 + x]; ++z)
        model.model_values[model_cell_index(4, 2, z, y, x)] = unknown_value;
  return model;
}

TEST(ModelTopography, AveragesColumnTopsAtTheNodesAndCompletesTheRest) {
  test::ScratchFolder folder;
  inversion_mesh mesh = small_mesh();
  // Columns (1,1) from cell 2, (2,1) from cell 1, (1,2) only in the bottom, (2,2) from cell 3.
  inversion_model model = model_with_tops(folder, {1, 0, 3, 2});
  RecordingPrompt prompt;
  ASSERT_EQ(model_topography(mesh, model, prompt), 0);
  EXPECT_EQ(test::read_file(folder / "ridge_test.xyz"),
            " 0  0 -10 \r\n 0  10 -10 \r\n 10  0 -5 \r\n 10  10 -10 \r\n 10  20 -20 \r\n"
            " 20  0  0 \r\n 20  10 -10 \r\n 20  20 -20 \r\n");
  // Node (1, 3) had no column top: the triangulation over the known nodes fills it.
  const float filled = mesh.node_topography[node_grid_index(2, 2, 0)];
  EXPECT_GT(filled, -25.0f);
  EXPECT_LT(filled, -5.0f);
  EXPECT_EQ(mesh.topography_max, 0.0f);
  EXPECT_EQ(mesh.topography_min, std::min(-20.0f, filled));
  EXPECT_FLOAT_EQ(mesh.cell_topography[0], (-10 - 5 - 10 - 10) / 4.0f);
  EXPECT_EQ(mesh.top_node_index[0], 2);  // the first node at or below -8.75
  EXPECT_EQ(model.topography_image_path, (folder / "ridge_topo.grd").string());
  EXPECT_TRUE(std::filesystem::exists(folder / "ridge_topo.grd"));
  EXPECT_TRUE(prompt.entries().empty());
}

TEST(ModelTopography, AFlatTopWritesNoGrid) {
  test::ScratchFolder folder;
  inversion_mesh mesh = small_mesh();
  inversion_model model = model_with_tops(folder, {1, 1, 1, 1});
  RecordingPrompt prompt;
  ASSERT_EQ(model_topography(mesh, model, prompt), 0);
  EXPECT_EQ(mesh.node_topography, std::vector<float>(9, -10.0f));
  EXPECT_EQ(mesh.topography_min, -10.0f);
  EXPECT_EQ(mesh.topography_max, -10.0f);
  EXPECT_FALSE(std::filesystem::exists(folder / "ridge_topo.grd"));
  EXPECT_TRUE(model.topography_image_path.empty());
}

TEST(ModelTopography, NoKnownNodeTakesTheMeshTop) {
  inversion_mesh mesh = small_mesh();
  mesh.node_topography.assign(9, unknown_value);
  RecordingPrompt prompt;
  ASSERT_EQ(interpolate_topography_at_nodes(mesh, prompt), 0);
  EXPECT_EQ(mesh.node_topography, std::vector<float>(9, 0.0f));
  EXPECT_EQ(mesh.cell_topography, std::vector<float>(4, 0.0f));
}

}  // namespace
}  // namespace ostrel::kestrel

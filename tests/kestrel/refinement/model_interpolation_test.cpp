// Sampling an existing model onto a new mesh: constant and linear models, the fill of the
// air during sampling, the mask under the new topography, and the existing model left as
// it was on every path.
#include "kestrel/refinement/model_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "common/error_message.h"
#include "common/recording_prompt.h"
#include "kestrel/files/model_cell_order.h"
#include "support/failure_text.h"

namespace ostrel::kestrel {
namespace {

// An existing mesh of 4 x 4 x 4 cells of 100 m from (0, 0), top 0.
inversion_mesh existing_mesh() {
  inversion_mesh mesh;
  mesh.nx = mesh.ny = mesh.nz = 4;
  allocate_mesh_arrays(mesh, 4, 4, 4);
  mesh.x_widths.assign(4, 100);
  mesh.y_widths.assign(4, 100);
  mesh.z_widths.assign(4, 100);
  RecordingPrompt prompt;
  EXPECT_EQ(check_mesh_cells(mesh, prompt), 0);
  mesh.mesh_loaded = true;
  return mesh;
}

// A new mesh of n x n x nz cells of `size` from (0, 0), top 0.
new_mesh new_grid(int n, int nz, double size) {
  new_mesh mesh;
  allocate_new_mesh(mesh, n, n, nz);
  mesh.x_widths.assign(n, size);
  mesh.y_widths.assign(n, size);
  mesh.z_widths.assign(nz, size);
  derive_nodes(mesh, 0, 0, 0);
  return mesh;
}

inversion_model model_of(const inversion_mesh& mesh,
                         const std::function<float(double x, double y, double z)>& value) {
  inversion_model model;
  model.model_loaded = true;
  model.model_values.resize(static_cast<std::size_t>(mesh.nx) * mesh.ny * mesh.nz);
  for (int i = 0; i < mesh.nx; ++i)
    for (int j = 0; j < mesh.ny; ++j)
      for (int k = 0; k < mesh.nz; ++k)
        model.model_values[model_cell_index(mesh.nz, mesh.ny, k, j, i)] =
            value(mesh.x_centres[i], mesh.y_centres[j], mesh.z_centres[k]);
  return model;
}

float at(const new_mesh& mesh, int i, int j, int k) {
  return mesh.model[model_cell_index(mesh.nz, mesh.ny, k, j, i)];
}

class ThrowingProgress final : public Progress {
 protected:
  void show_line(std::string_view) override {}
  void show_caption(std::string_view) override {}
  void show_bar(bool) override {}
  void show_percentage(int percent) override {
    if (percent >= 50) throw std::runtime_error("the window went away");
  }
  void show_busy(bool) override {}
};

TEST(ModelInterpolation, ReproducesConstantAndLinearModels) {
  const inversion_mesh existing = existing_mesh();
  struct Case {
    const char* name;
    std::function<float(double, double, double)> value;
  };
  const Case cases[] = {
      {"constant", [](double, double, double) { return 7.0f; }},
      {"linear",
       [](double x, double y, double z) { return static_cast<float>(x + 2 * y + 3 * z); }},
  };
  for (const Case& c : cases) {
    inversion_model model = model_of(existing, c.value);
    const auto before = model.model_values;
    new_mesh mesh = new_grid(8, 8, 50);
    NullProgress progress;
    interpolate_model_to_mesh({}, mesh, mesh.model, existing, model, progress);
    EXPECT_EQ(model.model_values, before) << c.name;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) {
          const double x = mesh.x_centres[i], y = mesh.y_centres[j], z = mesh.z_centres[k];
          // The linear model is reproduced between the existing centres (the core).
          const bool core = x > 50 && x < 350 && y > 50 && y < 350 && z < -50 && z > -350;
          if (std::string_view(c.name) == "constant" || core) {
            EXPECT_NEAR(at(mesh, i, j, k), c.value(x, y, z), 1e-3)
                << c.name << " at " << i << " " << j << " " << k;
          }
        }
  }
}

TEST(ModelInterpolation, FillsTheAirWhileSamplingAndMasksUnderTheGround) {
  const inversion_mesh existing = existing_mesh();
  struct Case {
    const char* name;
    int first_active;  // first active existing cell (0-based) of every column; 4: none
    bool mask;
    float ground;               // of every new column
    std::vector<float> column;  // the new column's values from the top (8 cells of 50)
  };
  constexpr float air = unknown_value;
  const Case cases[] = {
      {"air above cell 3", 2, false, 0, {5, 5, 5, 5, 5, 5, 5, 5}},
      {"no active cell", 4, false, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"ground between the tops of cells 3 and 4", 0, true, -120, {air, air, air, 5, 5, 5, 5, 5}},
      {"ground on the top of cell 2", 0, true, -50, {air, 5, 5, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    inversion_model model = model_of(existing, [&](double, double, double z) {
      return -z / 100 - 0.5 < c.first_active ? air : 5.0f;
    });
    const auto before = model.model_values;
    new_mesh mesh = new_grid(8, 8, 50);
    const std::vector<float> ground(64, c.ground);
    interpolation_request request;
    request.mask = c.mask;
    request.cell_topography = ground;
    NullProgress progress;
    interpolate_model_to_mesh(request, mesh, mesh.model, existing, model, progress);
    EXPECT_EQ(model.model_values, before) << c.name;
    for (int i : {0, 3, 7}) {
      std::vector<float> column;
      for (int k = 0; k < 8; ++k) column.push_back(at(mesh, i, i, k));
      EXPECT_EQ(column, c.column) << c.name << " column " << i;
    }
  }
}

TEST(ModelInterpolation, CellsOutsideTheExistingMeshStayInactive) {
  const inversion_mesh existing = existing_mesh();
  inversion_model model = model_of(existing, [](double, double, double) { return 2.0f; });
  // 600 m square, 600 m deep: the existing mesh covers 400 m of each.
  new_mesh mesh = new_grid(6, 6, 100);
  NullProgress progress;
  interpolate_model_to_mesh({}, mesh, mesh.model, existing, model, progress);
  EXPECT_EQ(at(mesh, 3, 3, 3), 2.0f);
  EXPECT_EQ(at(mesh, 4, 3, 3), unknown_value);  // east of the existing mesh
  EXPECT_EQ(at(mesh, 3, 5, 3), unknown_value);  // north
  EXPECT_EQ(at(mesh, 3, 3, 4), unknown_value);  // below
}

TEST(ModelInterpolation, AFailureLeavesTheExistingModelAsItWas) {
  const inversion_mesh existing = existing_mesh();
  inversion_model model =
      model_of(existing, [](double, double, double z) { return z > -100 ? unknown_value : 3.0f; });
  const auto before = model.model_values;
  new_mesh mesh = new_grid(8, 8, 50);
  ThrowingProgress progress;
  EXPECT_EQ(test::thrown_text<OwnMessage>([&] {
              interpolate_model_to_mesh({}, mesh, mesh.model, existing, model, progress);
            }),
            "An error occurred while interpolating the "
            "model: the window went away");
  EXPECT_EQ(model.model_values, before);

  // A new model that does not fit its mesh is refused before anything is filled.
  mesh.model.resize(3);
  NullProgress quiet;
  EXPECT_NE(test::thrown_text<OwnMessage>(
                [&] { interpolate_model_to_mesh({}, mesh, mesh.model, existing, model, quiet); }),
            "");
  EXPECT_EQ(model.model_values, before);
}

TEST(ModelInterpolation, DrapedMeshesMeetInTheirFrame) {
  // Both meshes draped over a ground sloping from 100 to 300 m (west to east), heights
  // below it stretched between the ground and the drape base: the same heights in both
  // find the same cells.
  inversion_mesh existing = existing_mesh();
  existing.mesh_format = 5;
  existing.mesh_is_draped = true;
  existing.drape_depth = 400;
  existing.drape_base = -300;
  for (int row = 0; row <= 4; ++row)
    for (int column = 0; column <= 4; ++column)
      existing.node_topography.push_back(static_cast<float>(100 + 50 * column));
  inversion_model model =
      model_of(existing, [](double, double, double z) { return static_cast<float>(-z); });
  new_mesh mesh = new_grid(4, 4, 100);
  const interpolation_request request =
      writer_interpolation(true, existing, existing.node_topography, {});
  NullProgress progress;
  interpolate_model_to_mesh(request, mesh, mesh.model, existing, model, progress);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(at(mesh, i, 2, k), 50 + 100 * k, 1e-3) << i << " " << k;
}

TEST(ModelInterpolation, LocatesPointsInAMesh) {
  const new_mesh mesh = new_grid(4, 4, 100);
  struct Case {
    double x, y, z;
    int bound_mode;
    int ix, iy, iz, inside;
  };
  const Case cases[] = {
      {50, 150, -250, 3, 1, 2, 3, -1},
      {400, 400, 0, 3, 4, 4, 1, -1},     // on the last nodes: the last cells
      {400, 400, -400, 3, 4, 4, 4, -1},  // on the bottom node
      {-1, 50, -50, 3, -1, -1, -1, 0},   // west of the mesh: y is not tried
      {50, 401, -50, 3, 1, -1, -1, 0},
      {50, 50, 10, 3, 1, 1, -1, 0},  // above the top
      {50, 50, 10, 2, 1, 1, 1, -1},  // above the top, with only the bottom bound
  };
  for (const Case& c : cases) {
    const mesh_location found = find_mesh_cell(c.x, c.y, c.z, c.bound_mode, mesh, {}, {});
    EXPECT_EQ(found.ix, c.ix) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(found.iy, c.iy) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(found.iz, c.iz) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(found.inside, c.inside) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(ModelInterpolation, TurnsHeightsIntoElevationsOverTheGround) {
  const new_mesh mesh = new_grid(2, 2, 100);
  // Nodes of a ground sloping from 100 in the west to 300 in the east.
  const std::vector<float> ground{100, 200, 300, 100, 200, 300, 100, 200, 300};
  struct Case {
    int frame_code;
    double z;
    double expected;
  };
  const Case cases[] = {
      {0, -50, 100},    // 150 + (-50)
      {2, -50, 100},    // ground + top (0) + height
      {5, 20, 170},     // above the ground: unscaled
      {5, -50, 137.5},  // below it: scaled by (150 - 100) / 200
  };
  for (const Case& c : cases) {
    height_frame frame;
    frame.frame_code = c.frame_code;
    frame.drape = {0, 200, 100};
    const mesh_location found = find_mesh_cell(50, 50, c.z, 0, mesh, ground, frame);
    EXPECT_DOUBLE_EQ(found.z, c.expected) << c.frame_code << " " << c.z;
  }
}

}  // namespace
}  // namespace ostrel::kestrel

// The vertical range of the mesh against the topography and the data it is to hold.
#include "kestrel/inversion/vertical_range.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::kestrel {
namespace {

// Returns why the check refuses; empty when it accepts.
template <class Check>
std::string refusal_of(const Check& check) {
  try {
    check();
  } catch (const Failure& refusal) {
    return refusal.what();
  }
  return {};
}

// A mesh of 2 x 1 columns from 0 down to -100 in cells of 25 m.
new_mesh mesh_of_two_columns() {
  new_mesh mesh;
  mesh.nx = 2, mesh.ny = 1, mesh.nz = 4;
  mesh.z_nodes = {0, -25, -50, -75, -100};
  return mesh;
}

TEST(VerticalRange, TopographyWhollyOutsideTheMeshIsNamed) {
  const struct {
    float low, high;
    const char* message;  // empty: accepted
  } cases[] = {
      {734, 929,
       "The topography lies wholly above the mesh: its lowest point is 734.0 and the top of the "
       "mesh 0.0; set the Z Range of the mesh to hold the topography"},
      {12, 33, ""},      // within the top cell's height above the top
      {-60, 40, ""},     // partly inside
      {-101, -100, ""},  // touches the bottom
      {-300, -150,
       "The topography lies wholly below the mesh: its highest point is -150.0 and the bottom "
       "of the mesh -100.0; set the Z Range of the mesh to hold the topography"},
  };
  const new_mesh mesh = mesh_of_two_columns();
  for (const auto& c : cases) {
    mesh_topography topography;
    topography.cell_grid = {c.low, c.high};
    EXPECT_EQ(refusal_of([&] { check_topography_in_mesh(mesh, topography); }), c.message)
        << c.low << " " << c.high;
  }
}

TEST(VerticalRange, DataBelowTheMeshAreNamedDataAboveItAreNot) {
  const new_mesh mesh = mesh_of_two_columns();
  placed_observations data;
  data.reset(2, 1);
  EXPECT_EQ(refusal_of([&] { check_data_in_mesh(mesh, data); }), "");  // no datum: nothing to say
  data.cell(1, 1) = cell_datum{1, 0, 0, -140.5f};
  data.cell(2, 1) = cell_datum{1, 0, 0, -120.0f};
  EXPECT_EQ(refusal_of([&] { check_data_in_mesh(mesh, data); }),
            "The observed data lie wholly below the mesh: the highest datum is at -120.0 and the "
            "bottom of the mesh at -100.0; set the Z Range of the mesh to hold the data");
  // One datum of the list inside is enough; airborne data above the top are no fault.
  data.list.push_back(listed_datum{1, 1, 0, 0, 0, -80});
  EXPECT_EQ(refusal_of([&] { check_data_in_mesh(mesh, data); }), "");
  data.reset(2, 1);
  data.cell(1, 1) = cell_datum{1, 0, 0, 900.0f};
  EXPECT_EQ(refusal_of([&] { check_data_in_mesh(mesh, data); }), "");
}

}  // namespace
}  // namespace ostrel::kestrel

// The ground of a column after its air cells, and the lowest elevation a datum of the
// column may have: the rule the data are lifted by.
#include "kestrel/topography/mesh_topography.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/round_trip_text.h"
#include "topography_fixture.h"

namespace ostrel::kestrel {
namespace {

TEST(ColumnGround, IsTheNodeBelowTheAirCellsWithTheLowestDatumJustAboveIt) {
  // Four cells of 10 m down from 0: nodes 0, -10, -20, -30, -40.
  const std::vector<double> z_nodes = test::small_mesh().z_nodes;
  const struct {
    int air_cells;
    double ground;
    const char* lowest;
  } cases[] = {{0, 0, "0.1"},
               {1, -10, "-9.9"},
               {2, -20, "-19.9"},
               {4, -40, "-39.9"},
               {5, -40, "-39.9"}};  // more air cells than the column holds: on the bottom
  for (const auto& each : cases) {
    EXPECT_EQ(ground_level(z_nodes, each.air_cells), each.ground) << each.air_cells;
    EXPECT_EQ(round_trip_text(lowest_datum_elevation(z_nodes, each.air_cells)), each.lowest)
        << each.air_cells;
  }
}

TEST(ColumnGround, LowestDatumIsTheGroundPlusATenthToItsLastDecimalOnHighGround) {
  // A 32-bit sum would give 6990.10009765625.
  const std::vector<double> z_nodes = {7000, 6990, 6980};
  EXPECT_EQ(round_trip_text(lowest_datum_elevation(z_nodes, 1)), "6990.1");
}

}  // namespace
}  // namespace ostrel::kestrel

#include "kestrel/topography/air_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/recording_progress.h"
#include "topography_fixture.h"

namespace ostrel::kestrel {
namespace {

TEST(AirCells, NullsTheAirCellsOfEveryColumnUpToItsCount) {
  new_mesh mesh = test::small_mesh();
  mesh_topography t;
  t.air_cells = {0, 1, 4, 2, 5, 0, 0, 0, 3};
  RecordingProgress progress;
  process_inversion_topo(mesh, t, progress);
  // The model held x outermost, then y, then z from the top: the columns' air counts,
  // from air_cells row by row from the south, are 0 2 0 | 1 4 0 | 4 0 3 (5 is all four).
  const std::vector<float> expected = {
      0,  0,  0,  0,  -1, -1, 0,  0,  0,  0,  0,  0,   // x 1: y 1, 2, 3
      -1, 0,  0,  0,  -1, -1, -1, -1, 0,  0,  0,  0,   // x 2
      -1, -1, -1, -1, 0,  0,  0,  0,  -1, -1, -1, 0};  // x 3
  EXPECT_EQ(std::vector<float>(mesh.model.begin(), mesh.model.end()), expected);
  EXPECT_EQ(progress.percentages.back(), 100);
}

TEST(AirCells, NullsTheAirCellsAtopEveryColumn) {
  new_mesh mesh = test::small_mesh();
  mesh_topography t;
  t.air_cells.assign(9, 2);
  RecordingProgress progress;
  process_inversion_topo(mesh, t, progress);
  for (std::size_t k = 0; k < mesh.model.size(); ++k)  // two air cells atop each column
    EXPECT_EQ(mesh.model[k], k % 4 < 2 ? -1.0f : 0.0f) << k;
}

}  // namespace
}  // namespace ostrel::kestrel

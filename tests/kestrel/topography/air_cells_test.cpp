#include "kestrel/topography/air_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "topography_fixture.h"

namespace ostrel::kestrel {
namespace {

TEST(AirCells, NullsTheAirCellsAndGivesEveryColumnItsLowestDatumElevation) {
  new_mesh mesh = test::small_mesh();
  mesh_topography t;
  t.air_cells = {0, 1, 4, 2, 5, 0, 0, 0, 3};
  RecordingPrompt prompt;
  RecordingProgress progress;
  ASSERT_EQ(process_inversion_topo(mesh, t, progress, prompt), 0);
  // The model held x outermost, then y, then z from the top: the columns' air counts,
  // from air_cells row by row from the south, are 0 2 0 | 1 4 0 | 4 0 3 (5 is all four).
  const std::vector<float> expected = {
      0,  0,  0,  0,  -1, -1, 0,  0,  0,  0,  0,  0,   // x 1: y 1, 2, 3
      -1, 0,  0,  0,  -1, -1, -1, -1, 0,  0,  0,  0,   // x 2
      -1, -1, -1, -1, 0,  0,  0,  0,  -1, -1, -1, 0};  // x 3
  EXPECT_EQ(std::vector<float>(mesh.model.begin(), mesh.model.end()), expected);
  EXPECT_EQ(lowest_datum_elevation(mesh, t, 1, 1), 0.1f);
  EXPECT_EQ(lowest_datum_elevation(mesh, t, 2, 1), static_cast<float>(-10 + 0.1));
  EXPECT_EQ(lowest_datum_elevation(mesh, t, 2, 2), static_cast<float>(-40 + 0.1));  // all air
  EXPECT_EQ(progress.percentages.back(), 100);
}

TEST(AirCells, NullsTheAirCellsAtopEveryColumnAndPlacesTheLowestDatumAboveTheGround) {
  new_mesh mesh = test::small_mesh();
  mesh_topography t;
  t.air_cells.assign(9, 2);
  RecordingPrompt prompt;
  RecordingProgress progress;
  ASSERT_EQ(process_inversion_topo(mesh, t, progress, prompt), 0);
  for (std::size_t k = 0; k < mesh.model.size(); ++k)  // two air cells atop each column
    EXPECT_EQ(mesh.model[k], k % 4 < 2 ? -1.0f : 0.0f) << k;

  // Two air cells of 10 m below the top at 0: the ground at -20, data no lower than -19.9.
  const float lowest = static_cast<float>(-20 + 0.1);
  EXPECT_EQ(lowest_datum_elevation(mesh, t, 1, 1), lowest);
}

}  // namespace
}  // namespace ostrel::kestrel

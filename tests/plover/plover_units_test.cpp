// Plover's readers, table rows and grid window, in process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "conprog/console.h"
#include "plover/misfit_grids.h"
#include "plover/misfit_table.h"
#include "support/test_support.h"

namespace ostrel::plover {
namespace {

conprog::UtilityMesh even_mesh(std::int32_t cells, float width) {
  conprog::UtilityMesh mesh;
  mesh.NX = mesh.NY = mesh.NZ = cells;
  mesh.XMESH.assign(static_cast<std::size_t>(cells), width);
  mesh.YMESH = mesh.ZMESH = mesh.XMESH;
  for (auto* nodes : {&mesh.XNODE, &mesh.YNODE}) {
    nodes->assign(1, 0.0f);
    for (std::int32_t i = 0; i < cells; ++i) nodes->push_back(nodes->back() + width);
  }
  return mesh;
}

TEST(PloverGridWindow, CoversTheCoreAtHalfTheMiddleCell) {
  // 20 cells of 10 from 0: the core runs from node 4 (30) to node 17 (160).
  const GridWindow window = grid_window(even_mesh(20, 10.0f));
  EXPECT_EQ(window.cell, 5.0f);
  EXPECT_EQ(window.xo, 25.0f);
  EXPECT_EQ(window.yo, 25.0f);
  EXPECT_EQ(window.nc, 28);  // 27 nodes stop at 155; one more reaches 160
  EXPECT_EQ(window.nr, 28);
  EXPECT_EQ(window.radius, 40.0f);

  // Narrow cells: the grid cell is never below 0.5.
  const GridWindow fine = grid_window(even_mesh(20, 0.4f));
  EXPECT_EQ(fine.cell, 0.5f);
  EXPECT_EQ(fine.nc, 12);

  // A core of more nodes than a count holds gives a count that gridding refuses.
  conprog::UtilityMesh wide = even_mesh(20, 1.0f);
  wide.XMESH[10] = 1.0e12f;
  for (std::size_t i = 11; i < wide.XNODE.size(); ++i) wide.XNODE[i] += 1.0e12f;
  EXPECT_EQ(grid_window(wide).nc, 2147483647);

  EXPECT_THROW(check_mesh_size(even_mesh(6, 10.0f)), conprog::Stop);
  EXPECT_NO_THROW(check_mesh_size(even_mesh(7, 10.0f)));
}

// A mesh of 12.5 m cells at northing 8,500,000, where a 32-bit real steps by a metre: the
// grid's lower-left node lies half a grid cell outside the core's first node, and its rows
// reach the core's last node, both computed here from the origin and the widths.
TEST(PloverGridWindow, StandsOnTheMeshFilesNodesAtAUtmNorthing) {
  test::ScratchFolder folder;
  test::write_file(folder / "mesh", "12 90 6\n500000.0 8500000.0 300.0\n12*12.5\n90*12.5\n6*10\n");
  const conprog::UtilityMesh mesh =
      conprog::read_mesh((folder / "mesh").string(), conprog::AllocationMessages::Platform);
  const GridWindow window = grid_window(mesh);
  const double core_west = 500000.0 + 3 * 12.5, core_east = 500000.0 + 8 * 12.5;
  const double core_south = 8500000.0 + 3 * 12.5, core_north = 8500000.0 + 86 * 12.5;
  const double cell = 6.25;
  EXPECT_EQ(window.cell, 6.25f);
  EXPECT_NEAR(window.xo, core_west - cell, 0.01);
  EXPECT_NEAR(window.yo, core_south - cell, 0.01);
  EXPECT_GE(window.xo + (window.nc - 1) * cell, core_east - 0.01);
  EXPECT_LT(window.xo + (window.nc - 2) * cell, core_east);
  EXPECT_GE(window.yo + (window.nr - 1) * cell, core_north - 0.01);
  EXPECT_LT(window.yo + (window.nr - 2) * cell, core_north);
}

TEST(PloverMisfitRow, FixedFieldsAndNumbersTooWideForThem) {
  Datum observed{123.46f, -6.5f, 1000.3f, 12.345f, 0.5f};
  const Datum modelled{123.46f, -6.5f, 1000.3f, 10.0f, 0.0f};
  std::string row;
  append_misfit_row(row, compare(observed, modelled));
  EXPECT_EQ(row, "     123.5      -6.5    1000.3       12.35       10.00      2.3450      4.6900");
  observed.x = 123456789.0f;
  observed.value = 1.0e9f;
  row.clear();
  append_misfit_row(row, compare(observed, modelled));
  EXPECT_EQ(row.substr(0, 10), "**********");
  EXPECT_EQ(row.substr(30, 12), "************");
  EXPECT_EQ(row.size(), 78u);
}

// A northing of 10,000,000 fills the ten columns of y: the row keeps it apart from x.
TEST(PloverMisfitRow, APositionThatFillsItsFieldStandsApart) {
  const struct {
    double x, y;
  } cases[] = {{500025.0, 10000000.0}, {500025.0, 9999999.96}, {500207.5, 10000002.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y));
    const Datum observed{c.x, c.y, 105.0, 12.5, 0.5};
    const Datum modelled{c.x, c.y, 105.0, 12.0, 0.0};
    std::string row;
    append_misfit_row(row, compare(observed, modelled));
    std::istringstream fields(row);
    double x = 0, y = 0, z = 0, actual = 0;
    ASSERT_TRUE(fields >> x >> y >> z >> actual) << row;
    EXPECT_NEAR(x, c.x, 0.05) << row;
    EXPECT_NEAR(y, c.y, 0.05) << row;
    EXPECT_EQ(actual, 12.5) << row;
  }
}

}  // namespace
}  // namespace ostrel::plover

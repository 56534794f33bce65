// Plover's readers, table rows and grid window, in process.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ostrel::plover

/*
 * Checks write_topo_file on the small mesh with column topography and air cells given directly. It
 * covers: a window of columns written with whole-mesh cell indices, fixed fields with four
 * decimals, halves rounded as format_number rounds them, and a folder that cannot be written
 * reported as an OwnMessage. Lines end with CR LF.
 */
#include "kestrel/topography/topography_file_writer.h"

#include <gtest/gtest.h>

#include "common/error_message.h"
#include "common/number_format.h"
#include "support/failure_text.h"
#include "support/test_support.h"
#include "topography_fixture.h"

namespace ostrel::kestrel {
namespace {

using ostrel::test::read_file;
using ostrel::test::ScratchFolder;

// Column topography and air cells given directly, on the small mesh.
mesh_topography given_topography() {
  mesh_topography t;
  // cell_grid holds each column's true ground, row by row from the south, and air_cells the count
  // of air cells in each column.
  t.cell_grid = {-3, -15, -27, -13, -25, -37, -23, -35, -47};
  t.air_cells = {1, 2, 3, 2, 3, 4, 3, 4, 4};
  return t;
}

// The window {2, 4, 3, 4} keeps x 2 and 3 of row y 3, so each bound ends before its second value.
// Each line gives x, y and the column's air-cell count, here air_cells[7] and air_cells[8], both
// 4.
TEST(TopographyFileWriter, WritesAWindowByCellIndexWithTheWholeMeshIndices) {
  ScratchFolder scratch;
  write_topo_file(scratch / "topo.dat", inversion_method::ubc_gravity_v2, 1, test::small_mesh(),
                  given_topography(), {2, 4, 3, 4}, topo_columns_only);
  EXPECT_EQ(read_file(scratch / "topo.dat"),
            " 2  1 \r\n"
            "         2         3         4\r\n"
            "         3         3         4\r\n");
}

// A blank still precedes "123456789.0000" although it fills the field. The y value, wider than the
// field, is written whole. With shift option 0 the true ground -3 comes before the snapped ground
// -10, which is node 1 for one air cell.
TEST(TopographyFileWriter, KeepsABlankBeforeAFieldThatFillsItsWidth) {
  new_mesh mesh = test::small_mesh();
  mesh.x_centres[0] = 123456789.0;    // "123456789.0000", 14 characters
  mesh.y_centres[0] = -1234567890.5;  // wider than the field
  ScratchFolder scratch;
  write_topo_file(scratch / "topo.dat", inversion_method::ubc_magnetic_v3, 0, mesh,
                  given_topography(), {1, 2, 1, 2}, topo_columns_only);
  EXPECT_EQ(read_file(scratch / "topo.dat"),
            " 1 \r\n"
            " 123456789.0000 -1234567890.5000       -3.0000      -10.0000\r\n");
}

// With shift option 1 the snapped ground 123.4568 comes before the true ground -3.0000, the
// reverse of shift option 0.
TEST(TopographyFileWriter, RoundsHalvesAsThePatternAndTheObservationFileDo) {
  new_mesh mesh = test::small_mesh();
  mesh.x_centres[0] = 2.00025;  // each held just below its half
  mesh.y_centres[0] = 0.00015;
  mesh.z_nodes[1] = 123.45675;  // the snapped ground of a column with one air cell
  ScratchFolder scratch;
  write_topo_file(scratch / "topo.dat", inversion_method::ubc_magnetic_v3, 1, mesh,
                  given_topography(), {1, 2, 1, 2}, topo_columns_only);
  EXPECT_EQ(read_file(scratch / "topo.dat"),
            " 1 \r\n"
            "        2.0003        0.0002      123.4568       -3.0000\r\n");
  // Each value must appear exactly as format_number writes it with the same "0.0000" pattern, so
  // file and pattern round alike.
  for (const double v : {2.00025, 0.00015, 123.45675})
    EXPECT_NE(read_file(scratch / "topo.dat").find(format_number(v, "0.0000")), std::string::npos);
}

// The folder "missing" does not exist, so opening the file fails. The message must start with the
// fixed prefix, and the cause follows it.
TEST(TopographyFileWriter, ReportsAFileThatCannotBeWritten) {
  ScratchFolder scratch;
  const std::string message = ostrel::test::thrown_text<OwnMessage>([&] {
    write_topo_file(scratch / "missing" / "topo.dat", inversion_method::ubc_magnetic_v3, 0,
                    test::small_mesh(), given_topography(), {1, 4, 1, 4}, topo_columns_only);
  });
  EXPECT_TRUE(message.starts_with("An error occurred while writing the topo file: ")) << message;
}

}  // namespace
}  // namespace ostrel::kestrel

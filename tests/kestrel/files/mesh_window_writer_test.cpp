/*
 * Checks write_mesh_file byte for byte, against fixture files and literal text with CRLF line
 * ends. A sample_mesh supplies the geometry, a node_window picks the first and last node on each
 * axis, and a mesh_extension picks the lines written after the z widths. A refused write must
 * throw OwnMessage and leave no file. The two fixtures are the ones the reader tests read back.
 */
#include "kestrel/files/mesh_window_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_message.h"
#include "files_test_support.h"
#include "support/failure_text.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// Each node is the last one moved by one width; a direction of -1 makes z nodes go down from the
// top.
std::vector<double> nodes_from(double origin, const std::vector<double>& widths, double direction) {
  std::vector<double> nodes{origin};
  for (double w : widths) nodes.push_back(nodes.back() + direction * w);
  return nodes;
}

// A 12 x 4 x 3 mesh: x widths 1 to 12, y widths 50, 50, 50, 25, z widths that make a run
// of two within 0.001; node elevations row * 100 + column (both counted from 1).
struct sample_mesh {
  std::vector<double> x_widths, y_widths, z_widths, x_nodes, y_nodes, z_nodes;
  std::vector<float> topography;
  // Only the x origin differs between tests. The 5 x 13 elevations give one for each node of the
  // 12 x 4 cells.
  explicit sample_mesh(double x0) {
    for (int i = 1; i <= 12; ++i) x_widths.push_back(i);
    y_widths = {50, 50, 50, 25};
    z_widths = {10, 10.0004, 10.0012};
    x_nodes = nodes_from(x0, x_widths, 1);
    y_nodes = nodes_from(7000000, y_widths, 1);
    z_nodes = nodes_from(400, z_widths, -1);
    for (int row = 1; row <= 5; ++row)
      for (int column = 1; column <= 13; ++column) topography.push_back(row * 100.0f + column);
  }
  mesh_geometry geometry() const {
    return {x_nodes, y_nodes, z_nodes, x_widths, y_widths, z_widths, topography, {}};
  }
};

TEST(MeshFileWriter, WritesTheWholeMesh) {
  test::ScratchFolder folder;
  const sample_mesh mesh(500000);
  // An empty extension writes no extension lines.
  write_mesh_file(folder / "mesh", whole_mesh_window(12, 4, 3), mesh.geometry(), {});
  EXPECT_EQ(test::read_file(folder / "mesh"),
            test::read_file(test::data_path("kestrel/files/mesh_whole.msh")));
}

TEST(MeshFileWriter, WritesAWindowWithItsExtensionLines) {
  test::ScratchFolder folder;
  const sample_mesh mesh(-0.5);
  mesh_extension extension;
  extension.write_extension = true;
  extension.has_topography = true;
  extension.format_code = 5;
  extension.air_cells = 3;
  extension.drape_top = 250;
  extension.drape_base = -1234.5f;
  // Nodes 2 to 12 in x, 2 to 4 in y and 1 to 4 in z, given as the first and last node of each
  // axis.
  write_mesh_file(folder / "mesh", {2, 12, 2, 4, 1, 4}, mesh.geometry(), extension);
  EXPECT_EQ(test::read_file(folder / "mesh"),
            test::read_file(test::data_path("kestrel/files/mesh_window_extension.msh")));
}

// The window holds one cell on each axis, from node 1 to node 2. The trapezoid pairs written are
// those of nodes 0, 1, 13 and 14, the corners of the first cell in a grid 13 nodes wide. Node 13
// gives 13 * 1.5 = 19.50 and -0.25 - 13 = -13.25. The sea count is written with one decimal.
TEST(MeshFileWriter, ExtensionLinesFollowTheirSettings) {
  test::ScratchFolder folder;
  const sample_mesh mesh(0);
  std::vector<double> trapezoid;
  for (std::size_t node = 0; node < mesh.topography.size(); ++node) {
    trapezoid.push_back(node * 1.5);
    trapezoid.push_back(-0.25 - node);
  }
  auto geometry = mesh.geometry();
  geometry.trapezoid_nodes = trapezoid;
  mesh_extension extension;
  extension.write_extension = true;
  extension.has_topography = true;  // not written for format 0
  extension.format_code = 0;
  extension.sea_cells = 2;
  extension.trapezoid = true;
  extension.drape_top = 10;  // not written for format 0
  write_mesh_file(folder / "mesh", {1, 2, 1, 2, 1, 2}, geometry, extension);
  EXPECT_EQ(test::read_file(folder / "mesh"),
            "1 1 1\r\n 0  7000000  400\r\n1.0000\r\n50.0000\r\n10.0000\r\n"
            "Mesh format: 0\r\nNumber of sea cells: 2.0\r\nTrapezoidal nodes\r\n"
            "0.00  -0.25\r\n1.50  -1.25\r\n19.50  -13.25\r\n21.00  -14.25\r\n");

  // Format 5 with no drape (top not above base) leaves out only the drape line.
  extension = {};
  extension.write_extension = true;
  extension.format_code = 5;
  extension.drape_top = extension.drape_base = 7;
  write_mesh_file(folder / "mesh", {1, 2, 1, 2, 1, 2}, geometry, extension);
  EXPECT_EQ(test::read_file(folder / "mesh"),
            "1 1 1\r\n 0  7000000  400\r\n1.0000\r\n50.0000\r\n10.0000\r\nMesh format: 5\r\n");
}

// Three failures are tried: an x window up to node 14 where the mesh has 13 nodes, a folder that
// does not exist, and a 100-byte limit on file size. The first and third leave no file named mesh.
TEST(MeshFileWriter, RefusesBeforeWritingAndLeavesNoPartialFile) {
  test::ScratchFolder folder;
  const sample_mesh mesh(0);
  std::vector<std::string> messages;
  const auto write = [&](const std::filesystem::path& path, const node_window& window) {
    messages.push_back(
        test::thrown_text<OwnMessage>([&] { write_mesh_file(path, window, mesh.geometry(), {}); }));
  };
  write(folder / "mesh", {1, 14, 1, 2, 1, 2});
  EXPECT_FALSE(std::filesystem::exists(folder / "mesh"));
  write(folder / "missing" / "mesh", whole_mesh_window(12, 4, 3));
  test::with_file_size_limit(100, [&] { write(folder / "mesh", whole_mesh_window(12, 4, 3)); });
  EXPECT_FALSE(std::filesystem::exists(folder / "mesh"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0],
            "An error occurred while writing the mesh file: the node window lies outside the mesh");
  EXPECT_EQ(messages[1], "An error occurred while writing the mesh file: cannot create '" +
                             (folder / "missing" / "mesh").string() +
                             "': No such file or directory");
  EXPECT_EQ(messages[2], "An error occurred while writing the mesh file: cannot write '" +
                             (folder / "mesh").string() + "': File too large");
}

}  // namespace
}  // namespace ostrel::kestrel

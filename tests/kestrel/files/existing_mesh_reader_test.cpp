/*
 * Checks read_mesh_file, which fills an inversion_mesh from a mesh file and reports problems
 * through a prompt. Each test hands text to read_mesh_text, which writes it to a scratch file and
 * reads it with a recording prompt and a mesh-options dialog. The test then checks the status, the
 * mesh fields and the messages shown. The forms covered are the plain file of counts, origin and
 * widths with its extension lines (format, air and sea cells, topography, drape and trapezoid
 * nodes), a node-list file, a segment file, a layered inversion file, and a grid inversion file
 * that asks for options. Round trips pass the arrays read to write_mesh_file and compare bytes.
 */
#include "kestrel/files/existing_mesh_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files_test_support.h"
#include "kestrel/files/mesh_window_writer.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// Holds what one read leaves behind, so that the mesh and the prompt's entries can be checked
// after read_mesh_text returns. A test sets dialog before the read when the file form asks for
// options.
struct read_result {
  int status = 0;
  inversion_mesh mesh;
  RecordingPrompt prompt;
  mesh_options_dialog dialog;
};

// The model is a local that is dropped on return, so only the mesh, the prompt and the dialog
// carry results out. The mesh path is set on result.mesh, which each test supplies fresh.
void read_mesh_text(std::string_view text, read_result& result) {
  test::ScratchFolder folder;
  test::write_file(folder / "mesh", text);
  inversion_model model;
  result.mesh.mesh_path = (folder / "mesh").string();
  result.status = read_mesh_file(result.mesh, model, result.prompt, result.dialog);
}

// The arrays of a mesh read from a file, to write it again.
mesh_geometry geometry_of(const inversion_mesh& mesh) {
  // The braces follow the field order of mesh_geometry: x, y and z nodes, then x, y and z widths,
  // then node elevations, then the trapezoid node pairs.
  return {mesh.x_nodes,  mesh.y_nodes,  mesh.z_nodes,         mesh.x_widths,
          mesh.y_widths, mesh.z_widths, mesh.node_topography, mesh.trapezoid.node_xy};
}

// The fixture is the file that MeshFileWriter.WritesTheWholeMesh produces, so this reads the
// writer's own output. The writer was given the z widths 10, 10.0004 and 10.0012. Two widths
// within 0.001 make one run, so the second width reads back as 10.
TEST(MeshFileReader, ReadsKestrelsOwnMeshFile) {
  read_result r;
  read_mesh_text(test::read_file(test::data_path("kestrel/files/mesh_whole.msh")), r);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(test::messages_of(r.prompt));
  const auto& m = r.mesh;
  EXPECT_TRUE(m.mesh_loaded);
  EXPECT_EQ(m.mesh_format, 0);
  EXPECT_EQ(m.nx, 12);
  EXPECT_EQ(m.ny, 4);
  EXPECT_EQ(m.nz, 3);
  EXPECT_EQ(m.x0, 500000);
  EXPECT_EQ(m.y0, 7000000);
  EXPECT_EQ(m.z0, 400);
  EXPECT_EQ(m.x_widths[11], 12);
  EXPECT_EQ(m.y_widths, (std::vector<double>{50, 50, 50, 25}));
  EXPECT_EQ(m.z_widths, (std::vector<double>{10, 10, 10.0012}));
  // z nodes go down from z0: 400 - (10 + 10 + 10.0012) = 369.9988.
  EXPECT_DOUBLE_EQ(m.z_nodes.back(), 400 - 30.0012);
  EXPECT_FALSE(m.has_topography);
  EXPECT_FALSE(m.mesh_is_draped);
}

// The first file is written from the fixture as read, and the second from a read of the first.
// Equal bytes show that reading the writer's output loses nothing the writer puts back. One
// fixture has no extension lines and the other has them.
TEST(MeshFileReader, WriteReadWriteGivesTheSameBytes) {
  test::ScratchFolder folder;
  for (const char* fixture : {"mesh_whole.msh", "mesh_window_extension.msh"}) {
    read_result r;
    read_mesh_text(test::read_file(test::data_path(std::string("kestrel/files/") + fixture)), r);
    ASSERT_EQ(r.status, 0) << fixture;
    const auto& m = r.mesh;
    mesh_extension extension;
    // Only a mesh read with a nonzero format had extension lines, so only then are they written
    // again.
    extension.write_extension = m.mesh_format != 0;
    extension.has_topography = m.has_topography;
    extension.format_code = m.mesh_format;
    extension.air_cells = m.air_cells;
    extension.drape_top = m.drape_top;
    extension.drape_base = m.drape_base;
    write_mesh_file(folder / "first", whole_mesh_window(m.nx, m.ny, m.nz), geometry_of(m),
                    extension);
    read_result again;
    read_mesh_text(test::read_file(folder / "first"), again);
    ASSERT_EQ(again.status, 0) << fixture;
    // The window and extension are those of the first write, so a difference can only come from
    // the geometry read back.
    write_mesh_file(folder / "second", whole_mesh_window(m.nx, m.ny, m.nz), geometry_of(again.mesh),
                    extension);
    EXPECT_EQ(test::read_file(folder / "first"), test::read_file(folder / "second")) << fixture;
  }
}

// The fixture is the window that MeshFileWriter.WritesAWindowWithItsExtensionLines writes: nodes 2
// to 12 in x and 2 to 4 in y of a sample whose node elevations are row * 100 + column. Its drape
// runs from 250 down to -1234.5, a depth of 250 + 1234.5 = 1484.5. All 3 of its z cells are air,
// which leaves no earth cells.
TEST(MeshFileReader, ReadsTheExtensionLinesOfADrapedMesh) {
  read_result r;
  read_mesh_text(test::read_file(test::data_path("kestrel/files/mesh_window_extension.msh")), r);
  ASSERT_EQ(r.status, 0);
  const auto& m = r.mesh;
  EXPECT_EQ(m.mesh_format, 5);
  EXPECT_EQ(m.drape_top, 250);
  EXPECT_EQ(m.drape_base, -1234.5f);
  EXPECT_EQ(m.drape_depth, 1484.5f);
  EXPECT_EQ(m.air_cells, 3);
  EXPECT_EQ(m.earth_cells, 0);
  EXPECT_EQ(m.z0, 0);  // a draped mesh measures z from the topography
  EXPECT_TRUE(m.has_topography);
  EXPECT_TRUE(m.mesh_is_draped);
  // Row 2, column 2 of the sample gives the least elevation, 202, and row 4, column 12 gives the
  // greatest, 412.
  EXPECT_EQ(m.topography_min, 202);
  EXPECT_EQ(m.topography_max, 412);
  // 11 nodes in x by 3 in y give 33 elevations.
  ASSERT_EQ(m.node_topography.size(), 33u);
  // Row 1, column 0 of the window's nodes is row 3, column 2 of the sample, so its elevation is 3
  // * 100 + 2 = 302.
  EXPECT_EQ(m.node_topography[node_grid_index(10, 1, 0)], 302);
}

// Every case has one z cell of 5, so only the x and y lists vary. A token n*w stands for n widths
// of w, with or without a space after the star. A run that goes past the count is cut short, and
// tokens after the count are dropped. Commas, semicolons, tabs, blank lines, CR-only line ends, an
// origin spread over lines and a last line with no line end are all accepted. In the CR case the
// origin's trailing 7 7 is dropped.
TEST(MeshFileReader, AcceptsTheLayoutsOfAPlainMeshFile) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<double> x_widths;
    std::vector<double> y_widths;
  };
  const Case cases[] = {
      {"comment after the counts", "3 1 1 ! a comment\n0 0 0\n1 2 3\n4\n5\n", {1, 2, 3}, {4}},
      {"run", "3 1 1\n0 0 0\n3*100\n4\n5\n", {100, 100, 100}, {4}},
      {"run with its width apart", "3 1 1\n0 0 0\n3* 100\n4\n5\n", {100, 100, 100}, {4}},
      {"run longer than the list", "3 1 1\n0 0 0\n1 5*2\n4\n5\n", {1, 2, 2}, {4}},
      {"extra tokens are dropped", "2 2 1\n0 0 0\n1 2 99\n3 4\n5\n", {1, 2}, {3, 4}},
      {"origin over lines, blank lines, CR ends",
       "2 1 1\r\r0\r0 0 7 7\r\r1,2\r\r4\r5",
       {1, 2},
       {4}},
      {"tabs and semicolons", "2 1 1\n0\t0\t0\n1;\t2\n4\n5\n", {1, 2}, {4}},
  };
  for (const auto& c : cases) {
    read_result r;
    read_mesh_text(c.text, r);
    // On failure the shown messages are printed beside the case name.
    ASSERT_EQ(r.status, 0) << c.name << testing::PrintToString(test::messages_of(r.prompt));
    EXPECT_EQ(r.mesh.x_widths, c.x_widths) << c.name;
    EXPECT_EQ(r.mesh.y_widths, c.y_widths) << c.name;
    EXPECT_EQ(r.mesh.z_widths, std::vector<double>{5}) << c.name;
  }
}

// Each case must fail with exactly one message. Counts must be whole numbers of at least 1, and
// 100000 on each axis is past their limit. A run count must be a positive whole number. A width
// the file lacks reaches the cell check as 0, hence "Bad y cell 2 0.00". A segment line of 0
// cells, or one running from 100 down to 0, is refused. Extension counts and the format must fit a
// 32-bit whole number.
TEST(MeshFileReader, RefusesBadMeshFilesWithTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"3 1 1\n0 0 0\n3*-5\n1\n1\n", "The x mesh cell multiple is not positive : 3"},
      {"3 1 1\n0 0 0\na*5\n1\n1\n", "The x mesh cell multiple is invalid : a"},
      {"3 1 1\n0 0 0\n-3*5\n1\n1\n", "The x mesh cell multiple is invalid : -3"},
      {"3 1 1\n0 0 0\n1.5*5 1\n1\n1\n", "The x mesh cell multiple is invalid : 1.5"},
      {"1 2 1\n0 0 0\n1\n1 0\n1\n", "The y mesh value is not positive : 0"},
      {"1 1 1\n0 0 0\n1\n1\nabc\n", "The z mesh value is not positive : abc"},
      {"0 3 3\n0 0 0\n1\n1\n1\n", "The number of cells in the mesh file is invalid"},
      {"2.5 3 3\n0 0 0\n1\n1\n1\n", "The number of cells in the mesh file is invalid"},
      {"100000 100000 100000\n0 0 0\n1\n1\n1\n", "The number of cells in the mesh file is invalid"},
      {"2 2 1\n0 0 0\n1 1\n1\n", "Bad y cell 2 0.00"},
      // A count the file does not back up is never allocated.
      {"1 1 200000\n0 0 0\n1\n1\n1\n", "Bad z cell 2 0.00"},
      {"1 1 2000000\n0 0 0\n1\n1\n2000000*1\n", "The number of cells in the mesh file is invalid"},
      {"1\n0 100 2000000\n1\n0 50 5\n", "The number of cells in the mesh file is invalid"},
      {"1 1 1\n0 0\n",
       "An error occurred while reading the mesh file : \nthe file ends inside the origin"},
      {"1 1 1\n0 x 0\n1\n1\n1\n",
       "An error occurred while reading the mesh file : \nthe origin holds 'x', which is not a "
       "number"},
      {"100 100 1\n0 0 0\n100*1\n100*1\n1\nMesh format: 5\nTopography\n1 2 3 4 5 6 7 8 9 10",
       "An error occurred while reading the mesh file : \nthe file is too short for the topography "
       "block"},
      {"1 1 1\n0 0 0\n1\n1\n1\nTrapezoidal nodes\n0 0 1 0\n0  1  1\n",
       "An error occurred while reading the mesh file : \nthe file ends inside the trapezoid "
       "block"},
      {"2\n0 100 0\n1\n0 50 5\n", "The mesh line is invalid : 0 100 0"},
      {"1\n100 0 2\n1\n0 50 5\n", "The mesh line is invalid : 100 0 2"},
      {"x\n21 abc\n", "The format of the mesh file is invalid"},
      // Extension values beyond a 32-bit whole number.
      {"1 1 1\n0 0 0\n1\n1\n1\nMesh format: 1e12\n", "The format of the mesh file is invalid"},
      {"1 1 1\n0 0 0\n1\n1\n1\nMesh format: -3e9\n", "The format of the mesh file is invalid"},
      {"1 1 3\n0 0 0\n1\n1\n1 1 1\nNumber of air cells: 1e12\n",
       "The number of cells in the mesh file is invalid"},
      {"1 1 3\n0 0 0\n1\n1\n1 1 1\nNumber of sea cells: 5e9\n",
       "The number of cells in the mesh file is invalid"},
  };
  for (const auto& c : cases) {
    read_result r;
    read_mesh_text(c.text, r);
    EXPECT_EQ(r.status, -1) << c.text;
    EXPECT_FALSE(r.mesh.mesh_loaded) << c.text;
    EXPECT_EQ(test::messages_of(r.prompt), std::vector<std::string>{c.message}) << c.text;
  }
}

// The dialog argument is left out here, so read_mesh_file has a default for it. The message ends
// with the system's text for the failed open.
TEST(MeshFileReader, ReportsAFileThatCannotBeOpened) {
  inversion_mesh mesh;
  inversion_model model;
  RecordingPrompt prompt;
  mesh.mesh_path = "/nonexistent/mesh";
  EXPECT_EQ(read_mesh_file(mesh, model, prompt), -1);
  EXPECT_EQ(
      test::messages_of(prompt),
      std::vector<std::string>{"An error occurred while reading the mesh file : \nNo such file "
                               "or directory"});
}

// A first line that marks a voxet file or a VTK data file gives -1 with no prompt entry of any
// kind, not even a question.
TEST(MeshFileReader, LeavesVoxetAndVtkFilesUnreadWithoutAMessage) {
  for (const char* text :
       {"GOCAD Voxet 1\nAXIS_O 0 0 0\n", "gocad voxet\n", "# vtk DataFile Version 3.0\nx\n"}) {
    read_result r;
    read_mesh_text(text, r);
    EXPECT_EQ(r.status, -1) << text;
    EXPECT_FALSE(r.mesh.mesh_loaded);
    EXPECT_TRUE(r.prompt.entries().empty()) << text;
  }
}

TEST(MeshFileReader, TopographyBlockRulesForDrapeAndFlatness) {
  // A drape line after the topography is not read: the drape comes from the lowest ground.
  read_result draped;
  read_mesh_text(
      "1 1 2\n0 0 100\n10\n10\n30 20\nMesh format: 5\nTopography\n90 80\n70 60\n"
      "Mesh topo drape: 5 1\n",
      draped);
  ASSERT_EQ(draped.status, 0);
  // The lowest of the elevations 90, 80, 70 and 60 gives the drape top, 60. The base lies the
  // mesh's 30 + 20 = 50 below it, at 10.
  EXPECT_EQ(draped.mesh.drape_top, 60);
  EXPECT_EQ(draped.mesh.drape_base, 10);
  EXPECT_EQ(draped.mesh.drape_depth, 50);
  EXPECT_TRUE(draped.mesh.mesh_is_draped);

  // Equal elevations at the end of the file make a plain mesh whose top is that elevation.
  read_result flat;
  read_mesh_text("1 1 2\n0 0 100\n10\n10\n30 20\nMesh format: 5\nTopography\n250 250\n250 250\n",
                 flat);
  ASSERT_EQ(flat.status, 0);
  // The file's format 5 falls back to 0, and z0 moves from the file's 100 to 250.
  EXPECT_EQ(flat.mesh.mesh_format, 0);
  EXPECT_EQ(flat.mesh.z0, 250);
  EXPECT_FALSE(flat.mesh.has_topography);
  EXPECT_FALSE(flat.mesh.mesh_is_draped);

  // A token that is not a number is an unknown node; a blank line ends the reading.
  read_result holes;
  // In format 3, "*" gives unknown_value for the first node. The blank line stops the reading
  // after 80, so the last two nodes stay unknown, and 80 is the only known elevation and so the
  // minimum.
  read_mesh_text("1 1 2\n0 0 100\n10\n10\n30 20\nMesh format: 3\nTopography\n* 80\n\n70 60\n",
                 holes);
  ASSERT_EQ(holes.status, 0);
  EXPECT_EQ(holes.mesh.node_topography,
            (std::vector<float>{unknown_value, 80, unknown_value, unknown_value}));
  EXPECT_EQ(holes.mesh.topography_min, 80);
  // With the topography kept, z0 is 0, as for the draped fixture above.
  EXPECT_EQ(holes.mesh.z0, 0);
}

// Each value is taken to the nearest whole number, with halves going to the even one: 1.5 becomes
// 2 and 0.5 becomes 0. The earth cells are what the 4 z cells leave: 4 - 2 - 0 = 2. Here pad_top
// equals the air count.
TEST(MeshFileReader, ExtensionCountsRoundHalvesToEven) {
  read_result r;
  read_mesh_text(
      "1 1 4\n0 0 0\n1\n1\n1 1 1 1\nMesh format: 1.5\nNumber of air cells: 1.5\n"
      "Number of sea cells: 0.5\n",
      r);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(test::messages_of(r.prompt));
  EXPECT_EQ(r.mesh.mesh_format, 2);
  EXPECT_EQ(r.mesh.air_cells, 2);
  EXPECT_EQ(r.mesh.sea_cells, 0);
  EXPECT_EQ(r.mesh.earth_cells, 2);
  EXPECT_EQ(r.mesh.pad_top, 2);
}

// A trapezoid block sets format 4. With 1 x 1 cells it needs 2 x 2 node pairs, held as x then y
// for each node. row_ranges holds four values for each of the two node rows.
TEST(MeshFileReader, ReadsATrapezoidBlock) {
  read_result r;
  read_mesh_text("1 1 1\n0 0 0\n10\n10\n5\nTrapezoidal nodes\n0 0\n10 0\n0 10\n10 10\n", r);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(test::messages_of(r.prompt));
  EXPECT_EQ(r.mesh.mesh_format, 4);
  EXPECT_TRUE(r.mesh.is_trapezoidal);
  EXPECT_EQ(r.mesh.trapezoid.node_xy, (std::vector<double>{0, 0, 10, 0, 0, 10, 10, 10}));
  EXPECT_EQ(r.mesh.trapezoid.row_ranges.size(), 8u);
}

// Counts and coordinates follow their heading lines. 3, 2 and 3 nodes give 2, 1 and 2 cells, and
// the widths are the gaps between nodes: 0, 10 and 30 give 10 and 20. The z coordinates are
// negated: -100, 0 and 50 become nodes 100, 0 and -50, so z0 is 100.
TEST(MeshFileReader, ReadsANodeListMesh) {
  read_result r;
  read_mesh_text(
      "number of grid nodes in x y z\n3, 2, 3\nx coordinates\n0 10 30\ny coordinates\n5\n25\n"
      "z coordinates\n-100 0 50\n",
      r);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(test::messages_of(r.prompt));
  EXPECT_EQ(r.mesh.nx, 2);
  EXPECT_EQ(r.mesh.ny, 1);
  EXPECT_EQ(r.mesh.nz, 2);
  EXPECT_EQ(r.mesh.x0, 0);
  EXPECT_EQ(r.mesh.x_widths, (std::vector<double>{10, 20}));
  EXPECT_EQ(r.mesh.y0, 5);
  EXPECT_EQ(r.mesh.z0, 100);
  EXPECT_EQ(r.mesh.z_nodes, (std::vector<double>{100, 0, -50}));
}

TEST(MeshFileReader, ReadsASegmentMesh) {
  read_result r;
  read_mesh_text("# x segments\n2\n0 100 2\n! the second\n300 4\n\n1\n0 50 5\n", r);
  // The first non-blank line decides the form: a comment there is no segment mesh.
  EXPECT_EQ(r.status, -1);

  // Each block gives a segment count, a start, and then an end and a cell count for each segment.
  // A '#' line inside a block is skipped. x runs from 0 to 100 in 2 cells and on to 300 in 4, six
  // cells of 50. The block after the blank line gives z, 0 to 50 in 5 cells of 10. y, which no
  // block gives, comes out as three cells of 100 from -150.
  read_result s;
  read_mesh_text("2\n0 100 2\n# the second\n300 4\n\n1\n0 50 5\n", s);
  ASSERT_EQ(s.status, 0) << testing::PrintToString(test::messages_of(s.prompt));
  EXPECT_EQ(s.mesh.mesh_format, 0);
  EXPECT_EQ(s.mesh.x_widths, (std::vector<double>(6, 50.0)));
  EXPECT_EQ(s.mesh.y_widths, (std::vector<double>(3, 100.0)));
  EXPECT_EQ(s.mesh.z_widths, (std::vector<double>(5, 10.0)));
  EXPECT_EQ(s.mesh.x0, 0);
  EXPECT_EQ(s.mesh.y0, -150);
  EXPECT_EQ(s.mesh.z0, 0);
}

// The counts line gives 2 cells in y, 3 in x, then 2 earth layers, 1 sea layer and 1 air layer.
// The z widths run from the top: air 7, sea 5, then earth 10 and 20. The node lines give y, x and
// a depth for each of the 3 x 4 nodes.
TEST(MeshFileReader, ReadsTheLayeredMeshOfAnInversionFile) {
  std::string text =
      "Inversion results\nNumber of north-south lines etc.\n2 3 2 1 1\nEarth layers\n10 20\n"
      "Sea layers\n5\nAir layers\n7\nNodes\n";
  for (double y : {0, 5, 15})
    for (double x : {0, 10, 20, 30}) {
      // Eleven nodes are 1 deep and the last is 13 deep, a mean of (11 + 13) / 12 = 2. So z0 is -2
      // + 5 + 7 = 10, and the elevations are the negated depths, from -1 down to -13.
      const double depth = (y == 15 && x == 30) ? 13 : 1;
      text += std::to_string(y) + " " + std::to_string(x) + " " + std::to_string(depth) + "\n";
    }
  read_result r;
  read_mesh_text(text, r);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(test::messages_of(r.prompt));
  const auto& m = r.mesh;
  EXPECT_EQ(m.mesh_format, 1);
  EXPECT_EQ(m.nx, 3);
  EXPECT_EQ(m.ny, 2);
  EXPECT_EQ(m.nz, 4);
  EXPECT_EQ(m.z_widths, (std::vector<double>{7, 5, 10, 20}));
  EXPECT_EQ(m.x_widths, (std::vector<double>{10, 10, 10}));
  EXPECT_EQ(m.y_widths, (std::vector<double>{5, 10}));
  EXPECT_EQ(m.z0, 10);  // earth top at minus the mean depth (2), plus air and sea
  // pad_top takes the single air layer.
  EXPECT_EQ(m.pad_top, 1);
  // Node row 2, column 3 of a mesh 3 cells wide is the node at y 15 and x 30, the one 13 deep.
  EXPECT_EQ(m.node_topography[node_grid_index(3, 2, 3)], -13);
  EXPECT_EQ(m.topography_min, -13);
  EXPECT_EQ(m.topography_max, -1);
  EXPECT_TRUE(m.mesh_is_draped);

  // A negative earth width is refused as not positive, and a sea width that is not a number as
  // invalid. A node list of 3 lines, where 2 x 2 nodes are needed, gets only the general message.
  read_result bad;
  read_mesh_text("t\nNumber of north\n1 1 1 0 0\nEarth\n-4\n", bad);
  EXPECT_EQ(test::messages_of(bad.prompt),
            std::vector<std::string>{"The earth mesh cell value is not positive : -4"});
  read_result invalid;
  read_mesh_text("t\nNumber of north\n1 1 1 1 0\nEarth\n4\nSea\nabc\n", invalid);
  EXPECT_EQ(test::messages_of(invalid.prompt),
            std::vector<std::string>{"The sea mesh cell value is invalid : abc"});
  read_result cut;
  read_mesh_text(
      "t\nNumber of north\n1 1 1 0 0\nEarth\n4\nSea\n\nAir\n\nNodes\n0 0 1\n0 1 1\n1 0 1\n", cut);
  EXPECT_EQ(test::messages_of(cut.prompt),
            std::vector<std::string>{"An error occurred while reading the mesh file"});
}

// This form asks the dialog for coordinate options, with the caption and the four options checked
// here. Returning false cancels the read with a message.
TEST(MeshFileReader, AsksTheCoordinateOptionsOfAGridInversionFile) {
  const char* text = "Inversion\n21 11\nNonuniform grid\n";
  std::vector<std::string> captions;
  read_result cancelled;
  cancelled.dialog = [&](std::string_view caption, std::vector<mesh_read_option>& options) {
    captions.emplace_back(caption);
    EXPECT_EQ(options.size(), 4u);
    EXPECT_EQ(options[3].caption, "Mask model using data");
    EXPECT_EQ(options[3].help, "Enable this option to mask the models to the extents of the data");
    return false;
  };
  read_mesh_text(text, cancelled);
  EXPECT_EQ(cancelled.status, -1);
  EXPECT_EQ(captions, std::vector<std::string>{"ResInv3D coordinate Option"});
  EXPECT_EQ(test::messages_of(cancelled.prompt),
            std::vector<std::string>{"The inversion input has been cancelled"});

  // The grid's cells are not read, so the mesh is refused by its first width.
  read_result accepted;
  // Ticking the first option and accepting lets the read go on as format 3. The counts line's 21
  // now sets y, giving 20 cells.
  accepted.dialog = [](std::string_view, std::vector<mesh_read_option>& options) {
    options[0].on = true;  // swap x and y
    return true;
  };
  read_mesh_text(text, accepted);
  EXPECT_EQ(accepted.status, -1);
  EXPECT_EQ(accepted.mesh.mesh_format, 3);
  EXPECT_EQ(accepted.mesh.ny, 20);  // swapped
  EXPECT_EQ(test::messages_of(accepted.prompt), std::vector<std::string>{"Bad x cell 1 0.00"});
}

}  // namespace
}  // namespace ostrel::kestrel

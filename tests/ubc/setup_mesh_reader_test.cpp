// The setup program's reading of a mesh file, against its own writer: a mesh with its
// extension lines reads back as written and writes the same bytes again.
#include "ubc/setup_mesh_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"
#include "support/test_support.h"
#include "ubc/mesh_file_reader.h"
#include "ubc/mesh_file_writer.h"

namespace ostrel::ubc {
namespace {

SetupMeshFile read_text(const std::string& text, const std::filesystem::path& name = "mesh") {
  TextFile source = TextFile::from_text(text);
  MeshTokens tokens(source, name);
  std::string counts = read_next_nonblank_line(source);
  std::int64_t n[3];
  for (auto& each : n) each = count_from_token(next_token(counts));
  return read_setup_mesh(tokens, n[0], n[1], n[2]);
}

TEST(SetupMeshReader, ReadsBackWhatTheWriterWrote) {
  const Mesh mesh{500000.5, -7000000, 400, {50, 50, 50, 25}, {100, 100}, {10, 10.0004, 10.0012}};
  MeshExtension extension;
  extension.write_extension = true;
  extension.has_topography = true;
  extension.format_code = 5;
  extension.air_cells = 1;
  extension.drape_top = 250;
  extension.drape_base = -1234.5f;
  MeshNodes nodes;
  for (int node = 0; node < 15; ++node) nodes.topography.push_back(200.0f + node);
  const std::string text = mesh_file_text(mesh, MeshNumbers::run_lengths, extension, nodes);

  SetupMeshFile read = read_text(text);
  EXPECT_EQ(read.mesh.x_widths, mesh.x_widths);
  EXPECT_EQ(read.mesh.z_widths, (std::vector<double>{10, 10, 10.0012}));  // a run of two
  EXPECT_EQ(read.mesh.x0, mesh.x0);
  EXPECT_EQ(read.mesh.z0, 0);  // a draped mesh's block sets its top to 0
  EXPECT_EQ(read.extension.format_code, 5);
  EXPECT_EQ(read.extension.air_cells, 1);
  EXPECT_EQ(read.extension.drape_base, -1234.5f);
  EXPECT_EQ(read.drape_depth, 1484.5f);
  EXPECT_EQ(read.nodes.topography, nodes.topography);
  EXPECT_EQ(read.topography_min, 200.0f);
  EXPECT_EQ(read.topography_max, 214.0f);

  read.mesh.z0 = mesh.z0;
  EXPECT_EQ(mesh_file_text(read.mesh, MeshNumbers::run_lengths, read.extension, read.nodes),
            mesh_file_text(
                Mesh{mesh.x0, mesh.y0, mesh.z0, mesh.x_widths, mesh.y_widths, read.mesh.z_widths},
                MeshNumbers::run_lengths, extension, nodes));
}

// A width list reads alike wrapped over several lines and on one line of any length, past
// the longest line the text reader returns in one piece, by the setup program's reader and
// by the console programs' reader.
TEST(SetupMeshReader, WidthListsOnOneLineOrWrappedReadAlike) {
  struct Case {
    const char* form;
    int runs;
    int per_line;  // entries a line; 0 for all on one line
  };
  const Case cases[] = {
      {"12 runs wrapped after 11", 12, 11},
      {"15 runs on one line", 15, 0},
      {"1000 runs on one line", 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Runs of two cells of 100.25, 101.25, ..., each entry right-justified in 11 places.
    std::vector<double> widths;
    std::string list;
    for (int i = 0; i < c.runs; ++i) {
      widths.insert(widths.end(), 2, 100.25 + i);
      std::string entry = "2*" + std::to_string(100 + i) + ".2500";
      list += std::string(11 - entry.size(), ' ') + entry;
      list += c.per_line > 0 && (i + 1) % c.per_line == 0 ? "\r\n" : " ";
    }
    const std::string text = std::to_string(widths.size()) + " 1 2\r\n 0  0  0\r\n" + list +
                             "\r\n7.0000\r\n  2*5.0000\r\n";
    if (c.runs == 1000) {
      ASSERT_GT(list.size(), kLongestTextLine);
    }

    const SetupMeshFile setup = read_text(text);
    EXPECT_EQ(setup.mesh.x_widths, widths);
    EXPECT_EQ(setup.mesh.y_widths, std::vector<double>{7});
    EXPECT_EQ(setup.mesh.z_widths, (std::vector<double>{5, 5}));

    test::ScratchFolder folder;
    test::write_file(folder / "mesh", text);
    const Mesh32 console = read_mesh_file(folder / "mesh", "mesh");
    EXPECT_EQ(console.x_widths, std::vector<float>(widths.begin(), widths.end()));
    EXPECT_EQ(console.y_widths, std::vector<float>{7});
    EXPECT_EQ(console.z_widths, (std::vector<float>{5, 5}));
  }
}

TEST(SetupMeshReader, FailuresCarryTheSetupProgramsTextsAndTheFile) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"3 1 1\n0 0 0\n2*10 -5\n1\n1\n", "The x mesh value is not positive : -5"},
      {"3 1 1\n0 0 0\na*5\n1\n1\n", "The x mesh cell multiple is invalid : a"},
      {"3 1 1\n0 0 0\n3*-5\n1\n1\n", "The x mesh cell multiple is not positive : 3"},
      {"1 1 2\n0 0 0\n1\n1\n", "Bad z cell 1 0.00"},
      {"1 1 2\n0 0 0\n1\n1\n1 1\nNumber of air cells: 3\n",
       "The number of cells in the mesh file is invalid"},
      {"1 1 1\n0 0 x\n1\n1\n1\n",
       "An error occurred while reading the mesh file : \n"
       "the origin holds 'x', which is not a number"},
      {"1 1 1\n0 0\n",
       "An error occurred while reading the mesh file : \n"
       "the file ends inside the origin"},
  };
  for (const auto& c : cases) {
    try {
      read_text(c.text, "/inversion/mesh");
      ADD_FAILURE() << c.text;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message) << c.text;
      EXPECT_EQ(failure.file(), "/inversion/mesh");
    }
  }
}

}  // namespace
}  // namespace ostrel::ubc

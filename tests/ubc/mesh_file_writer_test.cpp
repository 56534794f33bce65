// The mesh file in each program's number form: run-length width lists, free-format lists
// and one width a line.
#include "ubc/mesh_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure.h"

namespace ostrel::ubc {
namespace {

// A list stands on one line however many entries it has: eleven fields fill the 132
// characters a line once held, and the twelfth follows on the same line.
TEST(MeshFileWriter, WidthListsRunOnOneLineAndNeverCutAnEntry) {
  struct Case {
    std::vector<double> widths;
    std::string text;
  };
  std::vector<double> twelve;
  std::string twelve_text;
  for (int i = 1; i <= 12; ++i) twelve.push_back(1000.5 + i);
  for (int i = 1; i <= 11; ++i) twelve_text += "  " + std::to_string(1000 + i) + ".5000 ";
  twelve_text += "1012.5000\r\n";
  std::vector<double> long_run(100, 10000.0);
  long_run.push_back(5);
  const Case cases[] = {
      {{50, 50, 50, 25}, "  3*50.0000 25.0000\r\n"},
      {{10, 10.0004, 10.0012}, "  2*10.0000 10.0012\r\n"},
      {std::vector<double>(30, 100.0), "30*100.0000\r\n"},
      {{0.00004}, "0.0000\r\n"},
      {twelve, twelve_text},
      {long_run, "100*10000.0000 5.0000\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run_length_list(c.widths), c.text);
}

// One mesh in both forms: a free-format list stands on one line, equal widths in a row as one
// run, and no width loses a digit.
TEST(MeshFileWriter, WritesEachProgramsForm) {
  Mesh32 mesh{-0.5f, 7000000, 400, std::vector<float>(20, 12.5f), {100}, {10, 123456792.0f}};
  EXPECT_EQ(mesh_file_text(mesh, MeshNumbers::run_lengths),
            "20 1 2\r\n-.5  7000000  400\r\n20*12.5000\r\n100.0000\r\n"
            "    10.0000 123456792.0000\r\n");
  EXPECT_EQ(mesh_file_text(mesh, MeshNumbers::free_format),
            " 20 1 2\n -0.5 7000000.0 400.0\n 20*12.5\n 100.0\n 10.0 123456790.0\n");
  // Forty different widths, once wrapped at 80 characters, and runs among them.
  std::vector<float> widths;
  std::string list;
  for (int i = 1; i <= 40; ++i) {
    widths.push_back(1000.0f + static_cast<float>(i));
    list += " " + std::to_string(1000 + i) + ".0";
  }
  widths.insert(widths.end(), {7.5f, 7.5f, 7.5f, 7.25f, 7.5f});
  list += " 3*7.5 7.25 7.5";
  const Mesh32 wide{0, 0, 0, widths, {1}, {1}};
  EXPECT_EQ(mesh_file_text(wide, MeshNumbers::free_format),
            " 45 1 1\n 0.0 0.0 0.0\n" + list + "\n 1.0\n 1.0\n");
}

TEST(MeshFileWriter, RefusesNodeValuesThatDoNotCoverTheMesh) {
  const Mesh mesh{0, 0, 0, {1, 1}, {1}, {1}};
  MeshExtension extension;
  extension.write_extension = true;
  extension.has_topography = true;
  extension.format_code = 5;
  MeshNodes nodes;
  nodes.topography.assign(5, 1.0f);  // 6 nodes
  EXPECT_THROW(
      {
        try {
          mesh_file_text(mesh, MeshNumbers::run_lengths, extension, nodes);
        } catch (const Failure& failure) {
          EXPECT_STREQ(failure.what(), "the topography grid does not cover the mesh nodes");
          throw;
        }
      },
      Failure);
  extension = {};
  extension.write_extension = true;
  extension.trapezoid = true;
  nodes.trapezoid_xy.assign(11, 0.0);
  EXPECT_THROW(mesh_file_text(mesh, MeshNumbers::run_lengths, extension, nodes), Failure);
}

}  // namespace
}  // namespace ostrel::ubc

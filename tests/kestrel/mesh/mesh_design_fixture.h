// A mesh tab with plain-text boxes, the definitions and state behind it, and helpers that
// fill the boxes as a user would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "common/recording_prompt.h"
#include "kestrel/files/existing_mesh_reader.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/mesh/mesh_construction.h"
#include "kestrel/mesh/mesh_design.h"
#include "support/round_trip_text.h"
#include "support/test_support.h"
#include "tests/kestrel/mesh/mesh_design_records.h"

namespace ostrel::kestrel::test {

struct MeshTab : MeshDesignRecords {
  ostrel::test::ScratchFolder scratch;

  // Padding "1,2,4,8" and "1,2,4,8,16" on, no growing cells, default tile values.
  MeshTab() {
    init_form_inversion_parameters(current);
    current.inversion_method = inversion_method::ubc_magnetic_v3;
    boxes.Text_padding_multipliers[0]->set_text(current.padding_multipliers[0]);
    boxes.Text_padding_multipliers[1]->set_text(current.padding_multipliers[1]);
    boxes.Text_x_tile_size->set_text("128");
    boxes.Text_y_tile_size->set_text("128");
    boxes.Text_tile_overlap->set_text("20");
    boxes.Text_blend_overlap->set_text("10");
    boxes.Text_z_blend->set_text("5");
  }

  // Types the minimum, maximum and cell size of an axis.
  void axis(int index, std::string minimum, std::string maximum, std::string size) {
    boxes.Text_min_val[index]->set_text(minimum);
    boxes.Text_max_val[index]->set_text(maximum);
    boxes.Text_cell_size[index]->set_text(size);
  }

  // Types the count and multiplier of the growing z cells.
  void growing(std::string count, std::string multiplier) {
    boxes.Text_num_cells[3]->set_text(count);
    boxes.Text_cell_size[3]->set_text(multiplier);
  }

  // Reads an existing mesh, written as a mesh file from its origin and widths, through the
  // mesh file reader.
  void read_existing(double x0, double y0, double z0, std::vector<double> x, std::vector<double> y,
                     std::vector<double> z) {
    const auto list = [](const std::vector<double>& values) {
      std::string line;
      for (const double value : values) line += " " + round_trip_text(value);
      return line + "\r\n";
    };
    const std::filesystem::path file = scratch / "existing.msh";
    ostrel::test::write_file(file, integer_text(static_cast<long long>(x.size())) + " " +
                                       integer_text(static_cast<long long>(y.size())) + " " +
                                       integer_text(static_cast<long long>(z.size())) + "\r\n" +
                                       list({x0, y0, z0}) + list(x) + list(y) + list(z));
    existing = {};
    existing.mesh_path = file.string();
    inversion_model model;
    ASSERT_EQ(read_mesh_file(existing, model, prompt), 0) << prompt.last_text();
    existing.mesh_path.clear();
    current.refinement_mode = refinement_mode::refined;
  }

  std::string text(const TextBox* box) const { return box->text(); }
};

// Returns n copies of a width.
inline std::vector<double> widths(int n, double width) {
  return std::vector<double>(static_cast<std::size_t>(n), width);
}

// Returns the concatenation of width lists.
inline std::vector<double> join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace ostrel::kestrel::test

#include "kestrel/refinement/tile_batch_file.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"
#include "kestrel/refinement/tile_names.h"
#include "kestrel/writer/generated_file.h"
#include "kestrel/writer/run_batch_files.h"

namespace ostrel::kestrel {
namespace {

std::string spaced(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// Where a tile batch file goes when a step fails: back to the inversion folder, status 1.
constexpr std::string_view failure_label = "TileFailed";

// A check line: when the condition holds, the message is shown and the batch file goes to
// `then` ("goto TileFailed" or "exit /b 1").
std::string failure_check(std::string_view condition, const std::string& message,
                          std::string_view then) {
  return "@if " + std::string(condition) + " (echo " + message + " & " + std::string(then) + ")";
}

// The folder part of a path: up to and including its last separator; empty without one.
std::string folder_part(std::string_view path) {
  const auto last = path.find_last_of("\\/");
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

class tile_batch {
 public:
  tile_batch(const tile_batch_context& c, int ix, int jy, const std::string& matrix_folder)
      : c_(c),
        d_(c.d),
        method_(c.d.inversion_method),
        corvex_(method_ == inversion_method::corvex),
        magnetic_(uses_magnetic_names(c.d)),
        ix_(ix),
        jy_(jy),
        matrix_folder_(matrix_folder),
        xw_(c.tiling.x_tile_windows.at(ix - 1)),
        yw_(c.tiling.y_tile_windows.at(jy - 1)),
        name_(tile_name(c.tiling, ix, jy)),
        result_(tile_result_name(c.d)),
        k_(tile_z_cells(c.d, c.mesh)) {
    w_ = window_cells();
    if (d_.use_expanded_mesh == 1) w_ += " -Expand";
    x_ = corvex_ ? "Gimlet ..\\mesh " : "Petrel ..\\mesh ";
  }

  std::string text() {
    out_.add("rem Coord Boundaries: " + tile_core_coordinates(c_.mesh, c_.tiling, ix_, jy_));
    out_.add("rem Cell Boundaries: " +
             spaced({integer_text(xw_.core_start), integer_text(xw_.core_end),
                     integer_text(yw_.core_start), integer_text(yw_.core_end)}));
    out_.add(" ").add("cd " + name_);
    // Outside its folder the later lines would work on the inversion folder's files.
    out_.add(failure_check("%errorlevel% neq 0", name_ + ": cannot enter the folder " + name_,
                           "exit /b 1"));
    out_.add(" ");
    add_earlier_results_removal();
    add_initial_model();
    add_reference_model();
    add_bounds_models();
    add_forward_model();
    add_sensitivity();
    add_inversion();
    add_step(error_line());
    out_.add(failure_check("not exist " + result_,
                           name_ + ": " + program() + " wrote no " + result_, goto_failure()));
    add_step(tile_insert_line(d_, c_.tiling, ix_, jy_, d_.cell_count[axis_z] + d_.tile_z_blend));
    out_.add(" ").add(" ").add("cd ..");
    out_.add("@exit /b 0");
    out_.add(" ").add(":" + std::string(failure_label)).add("cd ..").add("@exit /b 1");
    return out_.text();
  }

 private:
  // The window's first and last cells of each axis, as the extraction lines take them.
  std::string window_cells() const {
    return spaced({integer_text(xw_.start_with_overlap), integer_text(xw_.end_with_overlap - 1),
                   integer_text(yw_.start_with_overlap), integer_text(yw_.end_with_overlap - 1),
                   "1", integer_text(k_)});
  }

  static std::string goto_failure() { return "goto " + std::string(failure_label); }

  std::string program() const { return std::string(traits_of(method_).programs().program); }

  // A line that runs a program, and the check that stops the batch file when it fails.
  // `made` are the files of the step that a later run looks for to pass the step over: a
  // failed step deletes them, so that a half-written one is not taken for done.
  void add_step(const std::string& line, const std::vector<std::string>& made = {}) {
    out_.add(line);
    const std::string word = line.substr(0, line.find(' '));
    std::string then;
    for (const std::string& file : made) then += "del " + file + " 2>nul & ";
    out_.add(failure_check("%errorlevel% neq 0",
                           name_ + ": " + word + " failed with status %errorlevel%",
                           then + goto_failure()));
  }

  // The model and predicted data an earlier run left: gone before anything runs, so that
  // neither can pass for this run's. The restart reads neither (it resumes from the
  // inversion's own restart file), and an extraction that writes a start model of the same
  // name comes later.
  void add_earlier_results_removal() {
    out_.add(" ").add("rem remove the model and predicted data of an earlier run").add(" ");
    for (const std::string& file : {result_, program() + ".pre"}) {
      out_.add("@if exist " + file + " del " + file);
      out_.add(failure_check("exist " + file,
                             name_ + ": cannot delete " + file + " of an earlier run",
                             goto_failure()));
    }
    out_.add(" ");
  }

  // The line that cuts a model of the inversion folder down to the tile.
  std::string extraction(const std::string& file) const {
    const std::string name = file_name_of_path(file);
    return x_ + "..\\" + name + " " + name + " " + w_;
  }

  void add_initial_model() {
    if (!is_file_value(d_.initial_model)) return;
    out_.add(" ").add("rem extract initial model").add(" ");
    add_step(extraction(d_.initial_model));
    out_.add(" ");
  }

  bool rock_derived() const {
    return c_.checked.rock_model_used && d_.rock_properties_application != 1;
  }

  void add_reference_model() {
    if (!c_.checked.reference_model_used || is_numeric(d_.reference_model)) return;
    if (trim_blanks(d_.initial_model) == file_name_of_path(d_.reference_model)) return;
    out_.add(" ").add("rem extract reference model").add(" ");
    if (rock_derived())
      add_step(x_ + "..\\" + file_name_of_path(d_.reference_model) + " " +
               tile_rock_reference_name(d_) + " " + w_ + " -Ref ..\\" +
               file_name_of_path(d_.rock_property_model));
    else
      add_step(extraction(d_.reference_model));
    out_.add(" ");
  }

  void add_bounds_models() {
    if (code_of(method_) <= 1 || !c_.checked.bounds_model_used) return;
    out_.add(" ").add("rem extract bounds file").add(" ");
    if (rock_derived()) {
      add_step(x_ + "..\\" + file_name_of_path(d_.model_bounds[0]) + " " +
               tile_rock_bounds_name(d_) + " " + w_ + " -Bounds ..\\" +
               file_name_of_path(d_.rock_property_model));
    } else {
      // The V5 methods read the upper bounds file as well.
      const int files = is_v5_method(method_) ? 2 : 1;
      for (int i = 0; i < files; ++i)
        if (is_file_value(d_.model_bounds[i]))
          add_step(extraction(d_.model_bounds[i]) + " -Bounds");
    }
    out_.add(" ");
  }

  std::string observed() const { return magnetic_ ? "mag.obs" : "grav.obs"; }
  std::string tile_data() const { return magnetic_ ? "mag.dat" : "grav.dat"; }
  std::string null_model() const { return magnetic_ ? "tilenull.sus" : "tilenull.den"; }
  std::string refined() const { return magnetic_ ? "..\\refined.sus" : "..\\refined.den"; }
  bool topography() const { return d_.topo_type == topography_type::data_file; }

  std::string reference_extraction() const {
    std::string w = w_;
    if (!corvex_) {
      w += magnetic_ ? " ..\\mag.obs" : " ..\\grav.obs";
      if (topography()) w += " ..\\topo.dat";
    }
    return x_ + refined() + " " + tile_reference_name(d_) + " " + " " + w;
  }

  std::string node_x(int node) const { return format_number(c_.mesh.x_nodes.at(node - 1), "0.00"); }
  std::string node_y(int node) const { return format_number(c_.mesh.y_nodes.at(node - 1), "0.00"); }

  // Linnet's box of the tile's window in the refined mesh. Linnet nulls every cell that
  // reaches into the box, comparing its limits with the mesh's nodes in 64 bits: the
  // centres of the window's first and last cells keep half a cell between each limit and
  // the nodes around it, so that a limit written to the centimetre never falls on a node
  // and neither takes in a neighbour nor leaves out an edge cell. The window starts at the top
  // layer: its upper limit is the top itself, which Linnet also takes on a mesh of one layer, where
  // the layer's centre would lie below the top of the bottom layer.
  std::string refined_null_box() const {
    const auto centre = [](const std::vector<double>& nodes, int cell) {
      return (nodes.at(cell - 1) + nodes.at(cell)) / 2;
    };
    const new_mesh& m = c_.mesh;
    return spaced({format_number(centre(m.x_nodes, xw_.start_with_overlap), "0.00"),
                   format_number(centre(m.x_nodes, xw_.end_with_overlap - 1), "0.00"),
                   format_number(centre(m.y_nodes, yw_.start_with_overlap), "0.00"),
                   format_number(centre(m.y_nodes, yw_.end_with_overlap - 1), "0.00"),
                   format_number(centre(m.z_nodes, k_), "0.000"),
                   format_number(m.z_nodes.at(0), "0.000")});
  }

  // The forward-model section. Every value of Tile coarse model enters it for the UBC
  // methods, whose inversion input reads the ".obs" file that only this section makes
  // from the tile's ".dat" data: 1 the coarse forward model of the existing model outside
  // the tile, 0 the forward model of the refined model outside it, 2 the data as they are.
  // Corvex enters it with 1 (and with 2 only to cut the tile's reference model).
  void add_forward_model() {
    const int value = d_.tile_coarse_model;
    if (corvex_ && value != 1 && value != 2) return;
    out_.add(" ").add("rem run coarse forward model and calculate residual").add(" ");
    if (!corvex_) out_.add("@if exist " + observed() + " goto skipForwardModel:");
    out_.add(" ");
    add_step(reference_extraction());
    out_.add(" ");
    if (corvex_ && value == 2) return;
    if (value == 2) {
      add_step("copy " + tile_data() + " " + observed(), {observed()});
      out_.add(" ").add(":skipForwardModel").add(" ");
      return;
    }
    if (value == 1) {
      add_step("copy " + c_.existing_mesh + " tilenull.msh");
      add_step(spaced({std::string(corvex_ ? "Auger" : "Linnet"), c_.existing_mesh,
                       c_.existing_model, null_model(), node_x(xw_.start_with_overlap),
                       node_x(xw_.end_with_overlap), node_y(yw_.start_with_overlap),
                       node_y(yw_.end_with_overlap), format_number(c_.mesh.z_nodes.at(k_), "0.000"),
                       format_number(c_.mesh.z_nodes.at(0), "0.000")}));
      out_.add(" ");
      add_step(corvex_ ? corvex_forward_line() : coarse_forward_line());
    } else {
      add_step("Linnet ..\\mesh " + refined() + " " + null_model() + " " + refined_null_box());
      out_.add(" ");
      std::string line = magnetic_ ? "magfor3d ..\\mesh mag.dat tilenull.sus"
                                   : "gzfor3d ..\\mesh grav.dat tilenull.den";
      if (topography()) line += " ..\\topo.dat";
      add_step(line);
    }
    out_.add(" ");
    if (!corvex_) {
      add_step(
          magnetic_
              ? "Stilt mag.dat - magfor3d.mag mag.obs " + signed_general_text(d_.error_percent) +
                    " " + signed_general_text(d_.error_floor)
              : "Stilt grav.dat - gzfor3d.grv grav.obs " + signed_general_text(d_.error_percent) +
                    " " + signed_general_text(d_.error_floor),
          {observed()});
      out_.add(" ").add(":skipForwardModel");
    }
    out_.add(" ");
  }

  std::string coarse_forward_line() const {
    std::string line = magnetic_ ? "magfor3d tilenull.msh mag.dat tilenull.sus"
                                 : "gzfor3d tilenull.msh grav.dat tilenull.den";
    if (topography()) line += " " + folder_part(c_.existing_mesh) + "topo.dat";
    return line;
  }

  std::string corvex_forward_line() const {
    const std::string& m = matrix_folder_;
    std::string line = "bowline ";
    const int types = c_.checked.data_type_count;
    if (types <= 1) {
      line += m + "corvex.mtx ";
    } else {
      line += "\"" + m + c_.checked.sensitivity_files[0];
      for (int i = 1; i < types; ++i) line += "|" + m + c_.checked.sensitivity_files[i];
      line += "\" ";
    }
    line += magnetic_ ? "tilenull.sus mag_null.obs mag.obs" : "tilenull.den grav_null.obs grav.obs";
    return line + " MASK=0";
  }

  void add_sensitivity() {
    switch (method_) {
      case inversion_method::ubc_magnetic_v3:
      case inversion_method::ubc_magnetic_v4:
      case inversion_method::ubc_magnetic_v5:
      case inversion_method::ubc_gravity_v3:
      case inversion_method::ubc_gravity_v5: {
        const method_traits& traits = traits_of(method_);
        const std::string matrix = program() + ".mtx";
        out_.add("@if exist " + matrix + " goto skipsen:");
        if (!traits.weights_input.empty())
          add_step("pfweight " + std::string(traits.weights_input) + c_.thread_suffix);
        add_step(std::string(traits.programs().sensitivity_program) + " " +
                     std::string(traits.sensitivity_input),
                 {matrix});
        break;
      }
      case inversion_method::ubc_gravity_v2:
        out_.add("@if exist gzinv3d.mtx goto skipsen:");
        add_step(topography() ? "gzsen3d mesh grav.obs topo.dat" : "gzsen3d mesh grav.obs",
                 {"gzinv3d.mtx"});
        break;
      case inversion_method::corvex: {
        const int types = c_.checked.data_type_count;
        std::vector<std::string> matrices{"corvex.mtx"};
        if (types <= 1) {
          out_.add("@if exist corvex.mtx goto skipsen:");
        } else {
          matrices.clear();
          for (int i = 0; i < types; ++i) {
            matrices.push_back(c_.checked.sensitivity_files[i]);
            out_.add("@if not exist " + matrices.back() + " goto doMTX:");
          }
          out_.add("goto skipsen:").add(" ").add(":doMTX");
        }
        if (d_.use_cluster_controller == 1) {
          // START keeps the status of the task list search, so this line is not checked:
          // Heron fails when it finds no task server. A failed Heron run sets its matrix
          // aside itself, for the next run to go on from.
          out_.add(start_task_server_line);
          add_step("heron \"%~dp0" + name_ + "\"");
        } else {
          add_step("pelorus pelorus.inp", matrices);
        }
        break;
      }
    }
    out_.add(" ").add(":skipsen").add(" ");
  }

  void add_inversion() {
    const std::string inversion = program();
    out_.add("@if exist " + tile_restart_name(d_) + " goto RestartInversion:");
    add_step(inversion + " " + inversion + ".inp");
    out_.add("goto :FinishInversion").add(" ").add(":RestartInversion").add(" ");
    add_step(inversion + " " + inversion + ".restart");
    out_.add(" ").add(":FinishInversion").add(" ");
  }

  std::string error_line() const {
    return (corvex_ ? "Chisel " : "plover ") + observed() + " " + program() + ".pre error.dat mesh";
  }

  const tile_batch_context& c_;
  const inversion_definition& d_;
  inversion_method method_;
  bool corvex_, magnetic_;
  int ix_, jy_;
  std::string matrix_folder_;
  const tile_window& xw_;
  const tile_window& yw_;
  std::string name_, result_;
  int k_;
  std::string w_, x_;
  text_lines out_;
};

}  // namespace

int tile_z_cells(const inversion_definition& d, const new_mesh& mesh) {
  if (d.inversion_method == inversion_method::corvex && d.include_regional_mesh == 1)
    return mesh.nz;
  return std::clamp(d.cell_count[axis_z] + d.tile_z_blend, 1, std::max(mesh.nz, 1));
}

std::string tile_core_coordinates(const new_mesh& mesh, const tiling_state& tiling, int ix,
                                  int jy) {
  const tile_window& xw = tiling.x_tile_windows.at(ix - 1);
  const tile_window& yw = tiling.y_tile_windows.at(jy - 1);
  return spaced({format_number(mesh.x_nodes.at(xw.core_start - 1), "0.00000"),
                 format_number(mesh.x_nodes.at(xw.core_end - 1), "0.00000"),
                 format_number(mesh.y_nodes.at(yw.core_start - 1), "0.00000"),
                 format_number(mesh.y_nodes.at(yw.core_end - 1), "0.00000")});
}

std::string tile_insert_line(const inversion_definition& d, const tiling_state& tiling, int ix,
                             int jy, int z_cells) {
  const tile_window& xw = tiling.x_tile_windows.at(ix - 1);
  const tile_window& yw = tiling.y_tile_windows.at(jy - 1);
  const std::string result = tile_result_name(d);
  std::string line = d.inversion_method == inversion_method::corvex ? "Reamer" : "Ferrule";
  line += " mesh " + result + " ..\\mesh ..\\" + result + " ";
  line += spaced({integer_text(xw.core_start), integer_text(xw.core_end - 1),
                  integer_text(yw.core_start), integer_text(yw.core_end - 1), "1",
                  integer_text(z_cells)});
  if (d.tile_xy_blend >= 1) {
    line += " " + integer_text(d.tile_xy_blend);
    if (d.tile_z_blend > 0) line += " " + integer_text(d.tile_z_blend);
  }
  return line;
}

std::string tile_batch_text(const tile_batch_context& context, int ix, int jy,
                            const std::string& matrix_folder) {
  return tile_batch(context, ix, jy, matrix_folder).text();
}

}  // namespace ostrel::kestrel

#include "kestrel/refinement/tile_batch_file.h"

#include <algorithm>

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
        k_(tile_z_cells(c.d, c.mesh)) {
    w_ = null_window();
    v_ = w_;
    if (d_.use_expanded_mesh == 1) w_ += " -Expand";
    x_ = corvex_ ? "Gimlet ..\\mesh " : "Petrel ..\\mesh ";
  }

  std::string text() {
    out_.add("rem Coord Boundaries: " + tile_core_coordinates(c_.mesh, c_.tiling, ix_, jy_));
    out_.add("rem Cell Boundaries: " +
             spaced({integer_text(xw_.core_start), integer_text(xw_.core_end),
                     integer_text(yw_.core_start), integer_text(yw_.core_end)}));
    out_.add(" ").add("cd " + tile_name(c_.tiling, ix_, jy_)).add(" ");
    add_initial_model();
    add_reference_model();
    add_bounds_models();
    add_forward_model();
    add_sensitivity();
    add_inversion();
    out_.add(error_line());
    out_.add(tile_insert_line(d_, c_.tiling, ix_, jy_, d_.cell_count[axis_z] + d_.tile_z_blend));
    out_.add(" ").add(" ").add("cd ..");
    return out_.text();
  }

 private:
  std::string null_window() const {
    return spaced({integer_text(xw_.start_with_overlap), integer_text(xw_.end_with_overlap - 1),
                   integer_text(yw_.start_with_overlap), integer_text(yw_.end_with_overlap - 1),
                   "1", integer_text(k_)});
  }

  // The line that cuts a model of the inversion folder down to the tile.
  std::string extraction(const std::string& file) const {
    const std::string name = file_name_of_path(file);
    return x_ + "..\\" + name + " " + name + " " + w_;
  }

  void add_initial_model() {
    if (!is_file_value(d_.initial_model)) return;
    out_.add(" ").add("rem extract initial model").add(" ");
    out_.add(extraction(d_.initial_model)).add(" ");
  }

  bool rock_derived() const {
    return c_.checked.rock_model_used && d_.rock_properties_application != 1;
  }

  void add_reference_model() {
    if (!c_.checked.reference_model_used || is_numeric(d_.reference_model)) return;
    if (trim_blanks(d_.initial_model) == file_name_of_path(d_.reference_model)) return;
    out_.add(" ").add("rem extract reference model").add(" ");
    if (rock_derived())
      out_.add(x_ + "..\\" + file_name_of_path(d_.reference_model) + " " +
               tile_rock_reference_name(d_) + " " + w_ + " -Ref ..\\" +
               file_name_of_path(d_.rock_property_model));
    else
      out_.add(extraction(d_.reference_model));
    out_.add(" ");
  }

  void add_bounds_models() {
    if (code_of(method_) <= 1 || !c_.checked.bounds_model_used) return;
    out_.add(" ").add("rem extract bounds file").add(" ");
    if (rock_derived()) {
      out_.add(x_ + "..\\" + file_name_of_path(d_.model_bounds[0]) + " " +
               tile_rock_bounds_name(d_) + " " + w_ + " -Bounds ..\\" +
               file_name_of_path(d_.rock_property_model));
    } else {
      // The V5 methods read the upper bounds file as well.
      const int files = is_v5_method(method_) ? 2 : 1;
      for (int i = 0; i < files; ++i)
        if (is_file_value(d_.model_bounds[i]))
          out_.add(extraction(d_.model_bounds[i]) + " -Bounds");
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
    out_.add(reference_extraction()).add(" ");
    if (corvex_ && value == 2) return;
    if (value == 2) {
      out_.add("copy " + tile_data() + " " + observed()).add(" ").add(":skipForwardModel").add(" ");
      return;
    }
    if (value == 1) {
      out_.add("copy " + c_.existing_mesh + " tilenull.msh");
      out_.add(spaced({std::string(corvex_ ? "Auger" : "Linnet"), c_.existing_mesh,
                       c_.existing_model, null_model(), node_x(xw_.start_with_overlap),
                       node_x(xw_.end_with_overlap), node_y(yw_.start_with_overlap),
                       node_y(yw_.end_with_overlap), format_number(c_.mesh.z_nodes.at(k_), "0.000"),
                       format_number(c_.mesh.z_nodes.at(0), "0.000")}));
      out_.add(" ");
      out_.add(corvex_ ? corvex_forward_line() : coarse_forward_line());
    } else {
      out_.add("Linnet ..\\mesh " + refined() + " " + null_model() + " " + v_);
      out_.add(" ");
      std::string line = magnetic_ ? "magfor3d ..\\mesh mag.dat tilenull.sus"
                                   : "gzfor3d ..\\mesh grav.dat tilenull.den";
      if (topography()) line += " ..\\topo.dat";
      out_.add(line);
    }
    out_.add(" ");
    if (!corvex_) {
      out_.add(magnetic_ ? "Stilt mag.dat - magfor3d.mag mag.obs " +
                               signed_general_text(d_.error_percent) + " " +
                               signed_general_text(d_.error_floor)
                         : "Stilt grav.dat - gzfor3d.grv grav.obs " +
                               signed_general_text(d_.error_percent) + " " +
                               signed_general_text(d_.error_floor));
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
        out_.add("@if exist " + std::string(traits.programs().program) + ".mtx goto skipsen:");
        if (!traits.weights_input.empty())
          out_.add("pfweight " + std::string(traits.weights_input) + c_.thread_suffix);
        out_.add(std::string(traits.programs().sensitivity_program) + " " +
                 std::string(traits.sensitivity_input));
        break;
      }
      case inversion_method::ubc_gravity_v2:
        out_.add("@if exist gzinv3d.mtx goto skipsen:");
        out_.add(topography() ? "gzsen3d mesh grav.obs topo.dat" : "gzsen3d mesh grav.obs");
        break;
      case inversion_method::corvex: {
        const int types = c_.checked.data_type_count;
        if (types <= 1) {
          out_.add("@if exist corvex.mtx goto skipsen:");
        } else {
          for (int i = 0; i < types; ++i)
            out_.add("@if not exist " + c_.checked.sensitivity_files[i] + " goto doMTX:");
          out_.add("goto skipsen:").add(" ").add(":doMTX");
        }
        if (d_.use_cluster_controller == 1) {
          out_.add(start_task_server_line);
          out_.add("heron \"%~dp0" + tile_name(c_.tiling, ix_, jy_) + "\"");
        } else {
          out_.add("pelorus pelorus.inp");
        }
        break;
      }
    }
    out_.add(" ").add(":skipsen").add(" ");
  }

  void add_inversion() {
    const std::string program(traits_of(method_).programs().program);
    std::string result;
    if (corvex_)
      result = magnetic_ ? "corvex.kap" : "corvex.rho";
    else
      result = magnetic_ ? "maginv3d.kap" : "gzinv3d.rho";
    out_.add("@if exist " + result + " goto RestartInversion:");
    out_.add(program + " " + program + ".inp");
    out_.add("goto :FinishInversion").add(" ").add(":RestartInversion").add(" ");
    out_.add(program + " " + program + ".restart");
    out_.add(" ").add(":FinishInversion").add(" ");
  }

  std::string error_line() const {
    const std::string program(traits_of(method_).programs().program);
    return (corvex_ ? "Chisel " : "plover ") + observed() + " " + program + ".pre error.dat mesh";
  }

  const tile_batch_context& c_;
  const inversion_definition& d_;
  inversion_method method_;
  bool corvex_, magnetic_;
  int ix_, jy_;
  std::string matrix_folder_;
  const tile_window& xw_;
  const tile_window& yw_;
  int k_;
  std::string w_, v_, x_;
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
  std::string line;
  const bool magnetic = uses_magnetic_names(d);
  if (d.inversion_method == inversion_method::corvex)
    line = magnetic ? "Reamer mesh corvex.sus ..\\mesh ..\\corvex.sus "
                    : "Reamer mesh corvex.den ..\\mesh ..\\corvex.den ";
  else
    line = magnetic ? "Ferrule mesh maginv3d.sus ..\\mesh ..\\maginv3d.sus "
                    : "Ferrule mesh gzinv3d.den ..\\mesh ..\\gzinv3d.den ";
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

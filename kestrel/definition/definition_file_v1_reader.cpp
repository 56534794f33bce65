// The positional "Version 1.0" definition file. After the version line every line has a
// fixed place. A first line that begins with a number starts the simple variant; any
// other line (the name of an existing mesh) starts the refinement variant. Both end with
// the same tail of field, method, alpha, weighting, wavelet, gravity and padding lines,
// which older files may lack; the tail stops at the first section line. Each line's values
// are stored only for the groups that take them.
#include "kestrel/definition/definition_file_v1_reader.h"

#include <algorithm>
#include <optional>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "fileio/text_line_reader.h"
#include "kestrel/definition/definition_file_keys.h"
#include "kestrel/definition/definition_file_sections.h"

namespace ostrel::kestrel::detail {

namespace {

// Sets of groups, one bit per group.
using group_set = unsigned;
constexpr group_set every_group = 0b11111;
constexpr group_set groups_0_to_3 = 0b01111;
constexpr group_set groups_0_and_1 = 0b00011;
constexpr group_set groups_0_and_4 = 0b10001;
constexpr group_set group_0_only = 0b00001;

constexpr const char* file_rejected = "Vizor cannot handle this file format";
constexpr const char* past_end = "Input past end of file";

// The older files keep the sensor elevation file in the slot that now holds the third grid.
constexpr int old_sensor_file = third_data_grid;

constexpr std::string_view observed_data_description = "Observed data file";
constexpr std::string_view sensor_file_description = "Mag observation elevation file";
constexpr std::string_view topography_description = "Topo data file file";

bool is_null_name(std::string_view name) { return equal_case_blind(name, "NULL"); }

class version1_reader {
 public:
  version1_reader(TextFile& file, int group, inversion_definition& d,
                  const definition_file_services& services, const std::string& definition_file)
      : file_(file), group_(group), d_(d), services_(services), definition_file_(definition_file) {}

  void read() {
    std::string first_line = required_line();
    const bool simple = is_numeric(next_token(first_line));
    d_.refinement_mode = simple ? refinement_mode::simple : refinement_mode::refined;
    if (simple)
      read_simple_variant();
    else
      read_refinement_variant();
    read_tail();
    finish();
  }

 private:
  bool in(group_set groups) const { return (groups >> group_) & 1u; }

  // Returns the next line, trimmed; a line the variant cannot do without.
  std::string required_line() {
    if (file_.at_end()) throw Failure(past_end);
    return std::string(trim_blanks(read_text_line(file_)));
  }

  // Returns the next line, trimmed, without consuming it; empty at the end of the file.
  std::string peek_line() {
    const auto position = file_.position();
    std::string line(trim_blanks(read_text_line(file_)));
    file_.seek(position);
    return line;
  }

  // A tail line is read only while lines are left and no section has begun.
  bool tail_line(std::string& line) {
    if (file_.at_end() || peek_line().starts_with('[')) return false;
    line = required_line();
    return true;
  }

  // The data-files line: observed data file, first grid and second grid separated by "|".
  void read_data_files_line(const std::string& line) {
    std::string& observed = d_.data_files[observed_data_file];
    std::string& grid = d_.data_files[observed_data_grid];
    std::string& second_grid = d_.data_files[second_data_grid];
    observed = line;
    grid.clear();
    second_grid.clear();
    if (line.find('|') == std::string::npos) {
      if (!line.empty() && services_.check_image_file && services_.check_image_file(line) == 0) {
        grid = line;
        observed.clear();
      }
    } else {
      std::string rest;
      observed = split_head_at('|', line, rest);
      grid = rest;
      if (grid.find('|') != std::string::npos) {
        const std::string whole = grid;
        grid = split_head_at('|', whole, second_grid);
      }
    }
    d_.data_file_type = grid.empty() ? 0 : 1;
  }

  // Makes sure a data file named by the definition can be found, asking the user through
  // the relocation service when it is not where the file says.
  void check_data_file(int entry, std::string_view description) {
    std::string& name = d_.data_files[entry];
    if (name.starts_with('.')) name = absolute_path_text(name);
    if (name.empty() || is_null_name(name) || !existing_file_name(name).empty()) return;
    if (!services_.locate_data_file ||
        services_.locate_data_file(description, name, definition_file_) != 0)
      throw definition_file_given_up();
  }

  void read_simple_variant() {
    read_simple_mesh();
    read_simple_data();
    read_simple_models_and_topography();
  }

  // The simple variant's first lines: its marks "1 0 0", the x and y ranges, the cell sizes
  // and the z cells.
  void read_simple_mesh() {
    {
      value_list v(required_line());
      const int32_t a = v.whole(), b = v.whole(), c = v.whole();
      if (a != 1 || b != 0 || c != 0) throw definition_file_rejected(file_rejected);
    }
    {
      value_list v(required_line());
      d_.range_min[axis_x] = v.real();
      d_.range_max[axis_x] = v.real();
    }
    {
      value_list v(required_line());
      d_.range_min[axis_y] = v.real();
      d_.range_max[axis_y] = v.real();
    }
    d_.cell_size[axis_x] = value_list(required_line()).real();
    d_.cell_size[axis_y] = value_list(required_line()).real();
    {
      value_list v(required_line());
      d_.cell_size[axis_z] = v.real();
      d_.cell_size[axis_z_extension] = v.real();
    }
    {
      value_list v(required_line());
      d_.cell_count[axis_z] = v.whole();
      d_.cell_count[axis_z_extension] = v.whole();
    }
  }

  // The data files and how they are read, the sensors and the errors.
  void read_simple_data() {
    read_data_files_line(required_line());
    if (in(groups_0_to_3)) {
      check_data_file(observed_data_file, observed_data_description);
      check_data_file(observed_data_grid, observed_data_description);
      check_data_file(second_data_grid, observed_data_description);
    }
    read_cell_data_line(value_list(required_line()));
    d_.data_files[old_sensor_file] = required_line();
    if (in(groups_0_to_3)) check_data_file(old_sensor_file, sensor_file_description);
    {
      value_list v(required_line());
      const column_layout columns = read_columns(v);
      const int32_t data = v.whole();
      if (in(groups_0_to_3)) {
        store_columns(observed_columns, columns);
        d_.data_columns[0] = data;
      }
      if (in(groups_0_and_4) && !v.empty()) {
        d_.smoothness_weighting = v.whole();
        d_.smoothness_weights = v.empty() ? "16,8,4,2,1" : v.rest();
      }
    }
    {
      value_list v(required_line());
      const double base = v.real();
      const float offset = v.single();
      if (in(groups_0_to_3)) {
        d_.obs_data_base_value = base;
        d_.elevation_offsets[0] = offset;
        if (!v.empty()) d_.elevation_offsets[2] = v.single();
        if (!v.empty()) d_.sensor_height_option = v.whole();
        if (!v.empty()) d_.integration_interval = v.single();
        if (!v.empty()) d_.obs_data_scale_value = v.real();
      }
    }
    read_error_line(groups_0_to_3);
  }

  // The bounds model and the topography; its columns and the mesh top are optional.
  void read_simple_models_and_topography() {
    {
      const std::string models = required_line();
      if (in(groups_0_to_3) && !models.empty() && models != "1") d_.model_bounds[0] = models;
    }
    {
      std::string& topography = d_.data_files[topography_data_file];
      topography = required_line();
      d_.topo_type = topography.empty() || is_null_name(topography) ? topography_type::mesh_top
                                                                    : topography_type::data_file;
      if (in(groups_0_to_3)) check_data_file(topography_data_file, topography_description);
    }
    // The topography columns and the mesh top are left out when the next line is already
    // the tail's field line, which holds decimals.
    if (file_.at_end() || peek_line().find('.') != std::string::npos) {
      d_.range_max[axis_z] = 0;
      return;
    }
    {
      value_list v(required_line());
      const column_layout columns = read_columns(v);
      int32_t shift = 1;
      if (!v.empty()) {
        const std::string token = v.token();
        if (is_numeric(token)) shift = whole_value(token);
      }
      if (in(groups_0_to_3)) {
        store_columns(topography_columns, columns);
        d_.topo_shift_option = shift;
      }
    }
    {
      value_list v(required_line());
      d_.range_max[axis_z] = v.real();
      d_.elevation_offsets[1] = v.single();
    }
  }

  void read_refinement_variant() {
    d_.data_files[topography_data_file] = required_line();
    check_data_file(topography_data_file, topography_description);
    if (has_topography_columns(peek_line())) {
      value_list v(required_line());
      store_columns(topography_columns, read_columns(v));
      d_.elevation_offsets[1] = v.single_or(0);
    }
    read_data_files_line(required_line());
    check_data_file(observed_data_file, observed_data_description);
    check_data_file(topography_data_file, observed_data_description);
    check_data_file(observed_data_grid, observed_data_description);
    {
      value_list v(required_line());
      d_.sensor_height_option = v.whole();
      read_cell_data_values(v);
    }
    d_.data_files[old_sensor_file] = required_line();
    check_data_file(old_sensor_file, sensor_file_description);
    {
      value_list v(required_line());
      store_columns(observed_columns, read_columns(v));
      d_.data_columns[0] = v.whole();
      d_.elevation_offsets[0] = v.single_or(0);
      if (!v.empty()) d_.elevation_offsets[2] = v.single();
      if (!v.empty()) d_.sensor_height_option = v.whole();
      if (!v.empty()) d_.integration_interval = v.single();
    }
    read_error_line(every_group);
    {
      value_list v(required_line());
      d_.obs_data_base_value = v.real();
      if (!v.empty()) d_.obs_data_scale_value = v.real();
    }
    {
      const std::string models = required_line();
      if (models != "refine") d_.model_bounds[0] = models;
    }
    {
      const std::string alphas = required_line();
      if (in(groups_0_and_1) && !alphas.empty() && !is_null_name(alphas)) {
        value_list v(alphas);
        read_alphas(v);
        if (!v.empty()) d_.alpha_method = v.whole();
      }
    }
    {
      value_list v(required_line());
      d_.range_min[axis_z] = v.real();
      d_.cell_size[axis_z] = v.real();
      if (!services_.mesh.top) throw Failure("Subscript out of range");
      d_.range_max[axis_z] = *services_.mesh.top;
      if (d_.cell_size[axis_z] == 0) throw Failure("Division by zero");
      d_.cell_count[axis_z] =
          to_whole_number((d_.range_max[axis_z] - d_.range_min[axis_z]) / d_.cell_size[axis_z]);
      d_.cell_count[axis_z_extension] = 0;
    }
    read_refined_axis(axis_x, services_.mesh.x_core);
    read_refined_axis(axis_y, services_.mesh.y_core);
    required_line();
    {
      value_list v(required_line());
      for (int i = 0; i < 4; ++i) v.token();
      for (int32_t& order : d_.tile_order)
        if (!v.empty()) order = v.whole();
    }
    required_line();
  }

  // The first data line and the x, y and z columns of a column file. The file holds one
  // less than the first data line.
  struct column_layout {
    int32_t first_data_line, x, y, z;
  };
  static column_layout read_columns(value_list& v) {
    const int32_t first = to_whole_number(v.real() + 1);
    const int32_t x = v.whole(), y = v.whole(), z = v.whole();
    return {first, x, y, z};
  }
  void store_columns(int which, const column_layout& columns) {
    d_.first_data_line[which] = columns.first_data_line;
    d_.x_column[which] = columns.x;
    d_.y_column[which] = columns.y;
    d_.z_column[which] = columns.z;
  }

  // The optional topography-columns line of the refinement variant: at least three values,
  // the first two of them numbers.
  static bool has_topography_columns(std::string line) {
    const std::string first = next_token(line);
    const std::string second = next_token(line);
    return is_numeric(first) && is_numeric(second) && !next_token(line).empty();
  }

  // A cell size line of the refinement variant: the size, two values not used, and the
  // optional limits, which replace the core limits of the existing mesh.
  void read_refined_axis(int axis, const std::optional<std::array<double, 2>>& core) {
    value_list v(required_line());
    d_.cell_size[axis] = v.real();
    v.token();
    v.token();
    if (core) {
      d_.range_min[axis] = (*core)[0];
      d_.range_max[axis] = (*core)[1];
    }
    if (!v.empty()) d_.range_min[axis] = v.real();
    if (!v.empty()) d_.range_max[axis] = v.real();
  }

  // The data-per-cell line of the simple variant: a value not used, then the optional
  // counts and columns.
  void read_cell_data_line(value_list v) {
    v.token();
    read_cell_data_values(v);
  }

  void read_cell_data_values(value_list& v) {
    d_.obs_data_per_cell = v.whole_or(1);
    d_.names_line[observed_columns] = v.whole_or(0);
    d_.line_column = v.whole_or(0);
    d_.extra_value_column = v.whole_or(0);
  }

  void read_error_line(group_set groups) {
    value_list v(required_line());
    const float percent = v.single(), floor = v.single();
    if (in(groups)) {
      d_.error_percent = percent;
      d_.error_floor = floor;
    }
  }

  void read_tail() {
    std::string line;
    if (!tail_line(line)) return;
    if (in(groups_0_and_1)) read_field_line(value_list(line));
    if (!tail_line(line)) return;
    read_method_line(value_list(line));
    if (!tail_line(line)) return;
    if (in(groups_0_and_1)) {
      value_list v(line);
      d_.alpha_mode = v.whole();
      read_alphas(v);
      if (!v.empty()) d_.alpha_method = v.whole();
    }
    if (!tail_line(line)) return;
    if (in(groups_0_and_1)) read_depth_weighting_line(value_list(line));
    if (!tail_line(line)) return;
    if (in(groups_0_and_1)) read_wavelet_line(value_list(line));
    if (!tail_line(line)) return;
    if (in(groups_0_and_1)) read_gravity_line(value_list(line));
    if (!tail_line(line)) return;
    std::string z_padding;
    const bool has_z_padding = tail_line(z_padding);
    if (in(groups_0_and_4) && !line.empty()) {
      d_.padding_multipliers[0] = line;
      if (has_z_padding) d_.padding_multipliers[1] = z_padding;
    }
  }

  // The four alphas s, e, n and v.
  void read_alphas(value_list& v) {
    d_.alpha_s = v.single();
    d_.alpha_e = v.single();
    d_.alpha_n = v.single();
    d_.alpha_v = v.single();
  }

  // The tail's lines of the inversion parameters: the field, the depth weighting (its
  // smoothness method optional), the wavelet and the gravity V2 values.
  void read_field_line(value_list v) {
    d_.mag_inclination = v.single();
    d_.mag_declination = v.single();
    d_.mag_intensity = v.single();
  }
  void read_depth_weighting_line(value_list v) {
    d_.depth_weighting = v.whole();
    d_.depth_weighting_type = v.whole();
    d_.weighting_beta = v.single();
    d_.weighting_znot = v.single();
    if (!v.empty()) d_.smoothness_method = v.whole();
  }
  void read_wavelet_line(value_list v) {
    d_.wavelet_definition = v.whole();
    d_.wavelet_type = v.whole();
    d_.wavelet_itol = v.single();
    d_.wavelet_eps = v.single();
  }
  void read_gravity_line(value_list v) {
    d_.grav3d_v2_iterations = v.whole();
    d_.grav3d_v2_chi_factor = v.single();
    d_.grav3d_v2_subspace = v.whole();
  }

  // The method line of the tail: the method and its run options, the mesh options, and
  // for a whole read the data types and background settings.
  void read_method_line(value_list v) {
    const int32_t method = v.whole(), mode = v.whole();
    const float trade_off = v.single(), tolerance = v.single();
    if (in(groups_0_and_1)) {
      d_.inversion_method = method_of(method);
      d_.inversion_mode = mode;
      d_.trade_off_parameter = trade_off;
      d_.misfit_tolerance = tolerance;
    }
    const int32_t padding = v.whole_or(1), tile_model = v.whole_or(2),
                  tile_reference = v.whole_or(1), expanded = v.whole_or(1),
                  rock_properties = v.whole_or(0);
    if (in(groups_0_and_4)) {
      d_.add_mesh_padding = padding;
      d_.tile_coarse_model = tile_model;
      d_.tile_use_reference = tile_reference;
      d_.use_expanded_mesh = expanded;
      d_.rock_properties_application = std::max(0, rock_properties);
    }
    if (!in(group_0_only)) return;
    d_.obs_data_type_count = 1;
    d_.obs_data_types = {1, -1, -1, -1, -1, -1};
    if (!v.empty()) d_.obs_data_types[0] = std::max(-1, v.whole());
    d_.maximum_iterations = v.whole_or(0);
    d_.line_azimuth = v.single_or(0);
    if (!v.empty()) {
      const int32_t second = v.whole();
      if (second >= 0) {
        d_.obs_data_types[1] = second;
        d_.obs_data_type_count = 2;
      }
    }
    if (!v.empty()) {
      d_.background_removal = v.whole();
      d_.background_value = v.single();
    } else if (d_.inversion_method == inversion_method::corvex && d_.inversion_mode == 1) {
      d_.inversion_mode = 0;
    }
    d_.background_topo = v.single_or(no_background_topo);
    d_.positivity_flag = v.whole_or(0);
    d_.data_columns[1] = v.whole_or(0);
  }

  void finish() {
    // A second z value above half the cell size was a cell size of its own.
    auto& r = d_;
    if (r.cell_size[axis_z_extension] > r.cell_size[axis_z] / 2) {
      r.range_min[axis_z] = r.range_max[axis_z] - r.cell_count[axis_z] * r.cell_size[axis_z] -
                            r.cell_count[axis_z_extension] * r.cell_size[axis_z_extension];
      r.cell_size[axis_z_extension] = 1;
      r.cell_count[axis_z_extension] = 0;
    } else {
      r.range_min[axis_z] = r.range_max[axis_z] - r.cell_count[axis_z] * r.cell_size[axis_z];
      if (r.cell_count[axis_z_extension] < 1) r.cell_count[axis_z_extension] = 0;
    }
    split_models_line();
    r.weighting_model = "null";
  }

  // The models line reads initial model, reference model, bounds and rock property model,
  // separated by "|"; a line without "|" is the bounds file only, one of two names has no
  // bounds file.
  void split_models_line() {
    std::string& bounds = d_.model_bounds[0];
    if (bounds.find('|') == std::string::npos) return;
    const std::string line = bounds;
    d_.initial_model = split_head_at('|', line, d_.reference_model);
    if (d_.reference_model.find('|') == std::string::npos) {
      bounds = "null";  // two names: the line names no bounds file
      return;
    }
    const std::string reference = d_.reference_model;
    d_.reference_model = split_head_at('|', reference, bounds);
    if (bounds.find('|') == std::string::npos) return;
    const std::string rest = bounds;
    bounds = split_head_at('|', rest, d_.rock_property_model);
  }

  TextFile& file_;
  int group_;
  inversion_definition& d_;
  const definition_file_services& services_;
  const std::string& definition_file_;
};

}  // namespace

void read_inversion_parameters_V1(TextFile& file, int group, inversion_definition& d,
                                  const definition_file_services& services,
                                  const std::string& definition_file) {
  version1_reader(file, group, d, services, definition_file).read();
}

}  // namespace ostrel::kestrel::detail

#include "kestrel/definition/definition_file_writer.h"

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/output_file.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view writing_action = "writing the parameters file";

// The number forms of the file: fixed patterns, the general form and the signed general
// form, all with a point.
std::string fixed(double value, std::string_view pattern) { return format_number(value, pattern); }
std::string whole(int32_t value) { return integer_text(value); }
std::string plain(float value) { return general_text(value); }
std::string signed_general(float value) { return signed_general_text(value); }

// Collects the lines of the file.
class definition_text_builder {
 public:
  void line(std::string_view text) {
    text_ += text;
    text_ += line_end;
  }
  // A key followed by values separated by single blanks.
  template <typename... Values>
  void key(std::string_view key_text, const Values&... values) {
    text_ += key_text;
    bool first = true;
    ((text_ += first ? "" : " ", text_ += values, first = false), ...);
    text_ += line_end;
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// Returns the description with every line end made CR LF.
std::string with_crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += line_end;
    } else {
      out += text[i];
    }
  }
  return out;
}

void write_range(definition_text_builder& out, std::string_view key, const inversion_definition& d,
                 int axis) {
  out.key(key, fixed(d.range_min[axis], "0.000000"), fixed(d.range_max[axis], "0.0000000"),
          fixed(d.cell_size[axis], "0.0000000"), fixed(d.cell_count[axis], "0.0000000"));
}

// The method and the mesh: its ranges, cells and padding.
void write_method_and_mesh(definition_text_builder& out, const inversion_definition& d) {
  out.line("Version 3.0");
  out.key("Inversion method: ", whole(code_of(d.inversion_method)));
  out.key("Inversion mode: ", whole(d.inversion_mode));
  out.key("Refinement Mode: ", whole(code_of(d.refinement_mode)) + " ! 0=simple, 1=refined");
  write_range(out, "X Range: ", d, axis_x);
  write_range(out, "Y Range: ", d, axis_y);
  out.key("Z Range: ", fixed(d.range_min[2], "0.000000"), fixed(d.range_max[2], "0.0000000"),
          fixed(d.cell_size[2], "0.0000000"), fixed(d.cell_count[2], "0.0000000"),
          fixed(d.cell_size[3], "0.0000000"), fixed(d.cell_count[3], "0.0000000"));
  out.key("Add mesh padding: ", whole(d.add_mesh_padding), whole(d.use_expanded_mesh));
  out.key("X/Y padding: ", d.padding_multipliers[0]);
  out.key("Z padding: ", d.padding_multipliers[1]);
}

// The inversion's own controls; also counts the calculation data types it lists.
void write_inversion_controls(definition_text_builder& out, inversion_definition& d) {
  out.key("Smoothness weighting: ", whole(d.smoothness_weighting),
          std::string(trim_blanks(d.smoothness_weights)));
  out.key("Trade-off parameter: ", signed_general(d.trade_off_parameter));
  out.key("Misfit tolerance: ", signed_general(d.misfit_tolerance));
  out.key("Maximum iterations: ", whole(d.maximum_iterations));
  out.key("Obs data types  : ", whole(d.obs_data_types[0]), whole(d.obs_data_types[1]),
          whole(d.obs_data_types[2]));
  out.key("Line azimuth: ", fixed(d.line_azimuth, "0.0"));
  out.key("Background removal  : ", whole(d.background_removal),
          fixed(d.background_value, "0.0000"), fixed(d.background_topo, "0.0000") + "E");
  out.key("Positivity flag: ", whole(d.positivity_flag));

  d.calculation_data_type_count = 0;
  std::string codes;
  for (int32_t code : d.calculation_data_types) {
    if (code < 0) break;
    codes += " " + whole(code);
    ++d.calculation_data_type_count;
  }
  if (d.calculation_data_type_count > 0) out.line("Calculation data types  :" + codes);
}

// The observed data and topography sources and how they are read.
void write_data_sources(definition_text_builder& out, const inversion_definition& d) {
  out.key("Data file type: ", whole(d.data_file_type) + " ! 0=point, 1=grid");
  out.key("Obs data file  : ", d.data_files[0]);
  out.key("Topo data file : ", d.data_files[1]);
  out.key("Obs data grid  : ", d.data_files[2]);
  out.key("Obs 2 data grid: ", d.data_files[3]);
  out.key("Obs 3 data grid: ", d.data_files[4]);
  out.key("Sensor grid    : ", d.data_files[5]);
  out.key("Obs data definitions: ", whole(d.first_data_line[0]), whole(d.names_line[0]),
          whole(d.read_step[0]), whole(d.line_column), whole(d.x_column[0]), whole(d.y_column[0]),
          whole(d.z_column[0]), whole(d.data_columns[0]), whole(d.data_columns[1]),
          whole(d.extra_value_column), whole(d.data_columns[2]));
  out.key("Number of Obs data per cell: ", whole(d.obs_data_per_cell),
          fixed(d.integration_interval, "0.0000"));
  out.key("Obs data base value: ", fixed(d.obs_data_base_value, "0.0000"));
  out.key("Obs data scale value: ", fixed(d.obs_data_scale_value, "0.0000"));
  out.key("Sensor height definitions: ", whole(d.sensor_height_option),
          fixed(d.elevation_offsets[0], "0.00"), fixed(d.elevation_offsets[2], "0.00"));
  out.key("Error percent and floor: ", signed_general(d.error_percent),
          signed_general(d.error_floor));
  out.key("Topo data definitions: ", whole(d.first_data_line[1]), whole(d.names_line[1]),
          whole(d.read_step[1]), whole(d.x_column[1]), whole(d.y_column[1]), whole(d.z_column[1]));
  out.key("Topo type: ", whole(code_of(d.topo_type)));
  out.key("Topo offset: ", fixed(d.elevation_offsets[1], "0.00"));
  out.key("Topo shift option: ", whole(d.topo_shift_option));
}

// The models and the rock properties.
void write_models(definition_text_builder& out, const inversion_definition& d) {
  out.key("Initial model: ", d.initial_model);
  out.key("Reference model: ", d.reference_model);
  out.key("Weighting model: ", d.weighting_model);
  out.key("Model Bounds: ", d.model_bounds[0]);
  out.key("Model Upper Bounds: ", d.model_bounds[1]);
  out.key("Rock Property Model: ", d.rock_property_model);
  out.key("Rock properties application: ", whole(d.rock_properties_application));
}

// The settings of the inversion programs.
void write_program_settings(definition_text_builder& out, const inversion_definition& d) {
  out.key("Alpha method: ", whole(d.alpha_method));
  out.key("Alpha mode: ", whole(d.alpha_mode));
  out.key("Alpha values: ", plain(d.alpha_s), plain(d.alpha_e), plain(d.alpha_n), plain(d.alpha_v));
  out.key("Depth weighting: ", whole(d.depth_weighting), whole(d.depth_weighting_type),
          fixed(d.weighting_beta, "0.00"), fixed(d.weighting_znot, "0.000"),
          whole(d.smoothness_method));
  out.key("Wavelet definitions: ", whole(d.wavelet_definition), whole(d.wavelet_type),
          fixed(d.wavelet_itol, "0.00"), fixed(d.wavelet_eps, "0.00000"));
  out.key("Mag field: ", fixed(d.mag_inclination, "0.00"), fixed(d.mag_declination, "0.00"),
          fixed(d.mag_intensity, "0.00"));
  out.key("Grav3D V2: ", whole(d.grav3d_v2_iterations), fixed(d.grav3d_v2_chi_factor, "0.000"),
          whole(d.grav3d_v2_subspace));
  out.key("Number of Threads: ", whole(d.number_of_threads));
  out.key("Output Debug Information: ", whole(d.output_debug_information));
}

// The tiles of refinement mode and the cluster.
void write_tiling(definition_text_builder& out, const inversion_definition& d) {
  out.key("X tile size: ", whole(d.x_tile_size));
  out.key("Y tile size: ", whole(d.y_tile_size));
  out.key("Tile overlap: ", whole(d.tile_overlap));
  out.key("Tile X/Y blend: ", whole(d.tile_xy_blend));
  out.key("Tile Z blend: ", whole(d.tile_z_blend));
  out.key("Tile order: ", whole(d.tile_order[0]), whole(d.tile_order[1]), whole(d.tile_order[2]));
  out.key("Tile min points: ", whole(d.tile_min_points));
  out.key("Tile use reference: ", whole(d.tile_use_reference));
  out.key("Tile coarse model: ", whole(d.tile_coarse_model));
  out.key("Include regional mesh: ", whole(d.include_regional_mesh));
  out.key("Use Cluster Controller: ", whole(d.use_cluster_controller));
}

}  // namespace

std::string inversion_definition_text(inversion_definition& d, point_transformer* transformer) {
  definition_text_builder out;
  write_method_and_mesh(out, d);
  write_inversion_controls(out, d);
  write_data_sources(out, d);
  write_models(out, d);
  write_program_settings(out, d);
  write_tiling(out, d);
  if (transformer) transformer->set(d.point_transform);
  if (d.point_transform.is_defined()) {
    out.line("[Coordinate transform]");
    write_point_transform_definition(out.text(), d.point_transform);
  }
  out.line("[Comments]");
  out.line(with_crlf_line_ends(d.description));
  return std::move(out.text());
}

int save_inversion_parameters(const std::filesystem::path& fname, inversion_definition& current,
                              Prompt& messages, point_transformer* transformer) {
  const std::string text = inversion_definition_text(current, transformer);
  // The file appears whole or not at all: read later, a cut-off definition would load its
  // first keys and defaults for the rest.
  try {
    OutputFile file(fname);
    file.write(text);
    file.commit();
  } catch (const FileError& failure) {
    show_error(messages, writing_action, failure.what());
    return -1;
  }
  return 0;
}

}  // namespace ostrel::kestrel

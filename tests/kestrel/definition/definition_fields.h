// Every field of a definition by name, as text: for telling which fields a read changed.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>

#include "common/number_format.h"
#include "kestrel/definition/inversion_definition.h"
#include "support/round_trip_text.h"

namespace ostrel::kestrel::test {

// Every field is turned into text so that two definitions can be compared, and differences shown,
// through one map of strings.
inline std::string field_text(int32_t value) { return integer_text(value); }
inline std::string field_text(int16_t value) { return integer_text(value); }
inline std::string field_text(float value) { return round_trip_text(value); }
inline std::string field_text(double value) { return round_trip_text(value); }
// Quotes make an empty text, or spaces at either end, visible in a change report.
inline std::string field_text(const std::string& value) { return "\"" + value + "\""; }
// The enumerations by the codes the files store.
inline std::string field_text(inversion_method value) { return integer_text(code_of(value)); }
inline std::string field_text(refinement_mode value) { return integer_text(code_of(value)); }
inline std::string field_text(topography_type value) { return integer_text(code_of(value)); }

// Returns the fields of the definition by name; array entries are named "field[i]".
inline std::map<std::string, std::string> definition_fields(const inversion_definition& d) {
  // A std::map keeps the names sorted, so changed_fields reports in name order.
  std::map<std::string, std::string> fields;
  const auto add = [&fields](const std::string& name, const auto& value) {
    fields[name] = field_text(value);
  };
  // std::size works for built-in arrays and std::array alike; elements are named with 0-based
  // indexes, and each element type needs its own field_text overload.
  const auto add_array = [&add](const std::string& name, const auto& values) {
    for (size_t i = 0; i < std::size(values); ++i)
      add(name + "[" + std::to_string(i) + "]", values[i]);
  };
// #name turns the member expression into text, so nested members are named like
// "point_transform.rotation"; a member left out of this list is never compared.
#define FIELD(name) add(#name, d.name)
#define ARRAY(name) add_array(#name, d.name)
  FIELD(inversion_method);
  FIELD(inversion_mode);
  FIELD(refinement_mode);
  FIELD(trade_off_parameter);
  FIELD(misfit_tolerance);
  FIELD(maximum_iterations);
  FIELD(positivity_flag);
  FIELD(background_removal);
  FIELD(background_value);
  FIELD(background_topo);
  FIELD(number_of_threads);
  FIELD(output_debug_information);
  FIELD(use_cluster_controller);
  ARRAY(range_min);
  ARRAY(range_max);
  ARRAY(cell_size);
  ARRAY(cell_count);
  FIELD(add_mesh_padding);
  FIELD(use_expanded_mesh);
  ARRAY(padding_multipliers);
  FIELD(data_file_type);
  ARRAY(data_files);
  ARRAY(obs_data_types);
  FIELD(obs_data_type_count);
  ARRAY(calculation_data_types);
  FIELD(calculation_data_type_count);
  FIELD(line_azimuth);
  ARRAY(first_data_line);
  ARRAY(names_line);
  ARRAY(read_step);
  FIELD(line_column);
  ARRAY(x_column);
  ARRAY(y_column);
  ARRAY(z_column);
  ARRAY(data_columns);
  FIELD(extra_value_column);
  FIELD(obs_data_per_cell);
  FIELD(integration_interval);
  FIELD(obs_data_base_value);
  FIELD(obs_data_scale_value);
  FIELD(sensor_height_option);
  ARRAY(elevation_offsets);
  FIELD(error_percent);
  FIELD(error_floor);
  FIELD(topo_type);
  FIELD(topo_shift_option);
  FIELD(initial_model);
  FIELD(reference_model);
  FIELD(weighting_model);
  ARRAY(model_bounds);
  FIELD(rock_property_model);
  FIELD(rock_properties_application);
  FIELD(smoothness_weighting);
  FIELD(smoothness_weights);
  FIELD(alpha_method);
  FIELD(alpha_mode);
  FIELD(alpha_s);
  FIELD(alpha_e);
  FIELD(alpha_n);
  FIELD(alpha_v);
  FIELD(depth_weighting);
  FIELD(depth_weighting_type);
  FIELD(weighting_beta);
  FIELD(weighting_znot);
  FIELD(smoothness_method);
  FIELD(wavelet_definition);
  FIELD(wavelet_type);
  FIELD(wavelet_itol);
  FIELD(wavelet_eps);
  FIELD(mag_inclination);
  FIELD(mag_declination);
  FIELD(mag_intensity);
  FIELD(grav3d_v2_iterations);
  FIELD(grav3d_v2_chi_factor);
  FIELD(grav3d_v2_subspace);
  FIELD(x_tile_size);
  FIELD(y_tile_size);
  FIELD(tile_overlap);
  FIELD(tile_xy_blend);
  FIELD(tile_z_blend);
  ARRAY(tile_order);
  FIELD(tile_min_points);
  FIELD(tile_use_reference);
  FIELD(tile_coarse_model);
  FIELD(include_regional_mesh);
  FIELD(description);
  ARRAY(data_field_counts);
  // The point transform's members are listed one by one, each under its dotted path.
  FIELD(point_transform.defined);
  FIELD(point_transform.rotation);
  ARRAY(point_transform.component_values);
  FIELD(point_transform.x_scale);
  FIELD(point_transform.y_scale);
  FIELD(point_transform.x_source_origin);
  FIELD(point_transform.y_source_origin);
  FIELD(point_transform.x_target_origin);
  FIELD(point_transform.y_target_origin);
  FIELD(point_transform.component_code);
  FIELD(point_transform.x_reference_1);
  FIELD(point_transform.y_reference_1);
  FIELD(point_transform.x_reference_2);
  FIELD(point_transform.y_reference_2);
  ARRAY(point_transform.further_values);
#undef FIELD
#undef ARRAY
  return fields;
}

// Returns the names of the fields whose values differ, each with both values.
inline std::map<std::string, std::string> changed_fields(const inversion_definition& before,
                                                         const inversion_definition& after) {
  // Both maps come from the same list of fields, so they hold the same names, and b.at finds every
  // name taken from a.
  const auto a = definition_fields(before), b = definition_fields(after);
  std::map<std::string, std::string> changed;
  for (const auto& [name, value] : a)
    if (b.at(name) != value) changed[name] = value + " -> " + b.at(name);
  return changed;
}

}  // namespace ostrel::kestrel::test

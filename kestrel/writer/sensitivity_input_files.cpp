/*
 * Builds the text of the weighting program's input and of the sensitivity program's input, line by
 * line, from the definition and the run's checked values. Each returns nothing when the method's
 * traits name no such file. Shared helpers give the topography file name or "null", the depth
 * weighting line or "null", and the wavelet name and parameters.
 */
#include "kestrel/writer/sensitivity_input_files.h"

#include "common/number_format.h"
#include "kestrel/definition/inversion_method_files.h"

namespace ostrel::kestrel {
namespace {

std::string_view topography_name(const inversion_definition& d) {
  // Only a topography data file gives topo.dat; every other topography type writes "null".
  return d.topo_type != topography_type::data_file ? "null" : "topo.dat";
}

// "beta znot" of a specified depth weighting, else "null".
std::string depth_weighting_line(const inversion_definition& d) {
  // Only depth weighting 1 writes its beta and znot.
  if (d.depth_weighting != 1) return "null";
  return general_text(d.weighting_beta) + " " + general_text(d.weighting_znot);
}

std::string_view wavelet_name(const inversion_definition& d) {
  // daub2 is used unless a wavelet is defined and its type indexes the list.
  if (d.wavelet_definition != 1) return "daub2";
  if (d.wavelet_type < 0 || d.wavelet_type >= static_cast<int>(wavelet_type_texts.size()))
    return "daub2";  // a type the list does not hold gives the default wavelet
  return wavelet_type_texts[d.wavelet_type];
}

// The background topography counts as given above -1.0E30.
bool background_topo_given(const inversion_definition& d) { return d.background_topo > -1.0E30f; }

std::string wavelet_parameters_line(const inversion_definition& d) {
  const bool corvex_background =
      d.inversion_method == inversion_method::corvex && background_topo_given(d);
  // A defined wavelet writes its two tolerances, with the background topography added for Corvex.
  // Corvex with a background but no defined wavelet still writes "1 0.001" before it.
  if (d.wavelet_definition == 1) {
    std::string line = general_text(d.wavelet_itol) + " " + general_text(d.wavelet_eps);
    if (corvex_background) line += " " + general_text(d.background_topo);
    return line;
  }
  if (corvex_background) return "1 0.001 " + general_text(d.background_topo);
  return "null";
}

std::string corvex_data_types_line(const inversion_run& run) {
  const inversion_definition& d = run.d;
  const int32_t first = d.obs_data_types[0];
  std::string line;
  // Three-component data always write 20 21 22. Otherwise the checked count of data type codes is
  // followed by the leading calculation codes.
  if (first == observation_data_type::three_components) {
    line = "20 21 22";
  } else {
    auto add = [&line](int32_t code) {
      if (!line.empty()) line += ' ';
      line += integer_text(code);
    };
    for (int i = 0; i < run.checked.data_type_count; ++i) add(d.obs_data_types[i]);
    for (int i = 0; i < leading_type_count(d.calculation_data_types); ++i)
      add(d.calculation_data_types[i]);
  }
  // Angles from north in the mesh's axes, as the stations are: the data's own north (the
  // map's) for gradients measured on the map, and the lines' azimuth.
  if ((first == observation_data_type::gne || first == observation_data_type::guv) &&
      d.point_transform.is_defined() && d.point_transform.rotation != 0)
    line += " 0 " + format_number(mesh_azimuth(d.point_transform, 0), "0.0");
  // Line-based types get the line azimuth turned into the mesh's axes.
  if (first == observation_data_type::vka || first == observation_data_type::vkc)
    line += " 0 " + format_number(mesh_azimuth(d.point_transform, d.line_azimuth), "0.0");
  return line;
}

}  // namespace

std::optional<generated_file> weighting_input_file(const inversion_run& run) {
  const inversion_definition& d = run.d;
  const method_traits& traits = traits_of(d.inversion_method);
  if (traits.weights_input.empty()) return std::nullopt;
  const bool gravity = traits.family == method_family::gravity;
  text_lines out;
  out.add(gravity ? "GRAV" : "MAG");
  out.add("mesh");
  out.add(gravity ? "grav.obs" : "mag.obs");
  out.add(topography_name(d));
  // The weighting type is written one higher than it is stored.
  out.add(integer_text(d.depth_weighting_type + 1));
  out.add(depth_weighting_line(d));
  return generated_file{std::string(traits.weights_input), out.text()};
}

std::optional<generated_file> sensitivity_input_file(const inversion_run& run) {
  const inversion_definition& d = run.d;
  const inversion_method method = d.inversion_method;
  const method_traits& traits = traits_of(method);
  if (traits.sensitivity_input.empty()) return std::nullopt;
  const bool corvex = traits.layout == input_layout::corvex;

  text_lines out;
  out.add("mesh");
  out.add(observation_file_name(d));
  out.add(topography_name(d));
  // The fourth line depends on the method: V5 names its weight file (distance_weight.txt for type
  // 1), Corvex writes type, type count and mode, and the others write the type alone.
  if (is_v5_method(method)) {
    out.add(d.depth_weighting_type == 1 ? "distance_weight.txt" : "depth_weight.txt");
  } else if (corvex) {
    // This count matches the codes corvex_data_types_line writes.
    const int types =
        d.obs_data_types[0] == observation_data_type::three_components
            ? 3
            : run.checked.data_type_count + leading_type_count(d.calculation_data_types);
    out.add(integer_text(d.depth_weighting_type + 1) + " " + integer_text(types) + " " +
            integer_text(d.inversion_mode));
  } else {
    out.add(integer_text(d.depth_weighting_type + 1));
  }
  // V5 methods skip the depth weighting line, and only they end with the debug flag.
  if (!is_v5_method(method)) out.add(depth_weighting_line(d));
  out.add(wavelet_name(d));
  out.add(wavelet_parameters_line(d));
  if (corvex) out.add(corvex_data_types_line(run));
  if (is_v5_method(method)) out.add(integer_text(d.output_debug_information));

  return generated_file{std::string(traits.sensitivity_input), out.text()};
}

}  // namespace ostrel::kestrel

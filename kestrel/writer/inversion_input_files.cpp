/*
 * Builds the text of each method's inversion input in memory. The UBC Gravity V2 layout has a
 * fixed writer of its own. Every other layout goes through input_writer, which chooses each line
 * by method (Corvex, the V5 methods or the rest) and, for the inversion folder, puts the parent
 * prefix before files kept in the parent folder. The folder takes its model lines from
 * model_lines, while a tile folder supplies its own.
 */
#include "kestrel/writer/inversion_input_files.h"

#include <cmath>

#include "common/number_format.h"
#include "common/path_text.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"

namespace ostrel::kestrel {

std::string alpha_line(const inversion_definition& d) {
  // Any alpha mode other than 1 gives "null". With alpha_method 1 the line holds three values "e n
  // v"; otherwise alpha_s comes first and the line holds four.
  if (d.alpha_mode != 1) return "null";
  std::string line;
  if (d.alpha_method != 1) line = general_text(d.alpha_s) + " ";
  return line + general_text(d.alpha_e) + " " + general_text(d.alpha_n) + " " +
         general_text(d.alpha_v);
}

namespace {

bool weighting_file_made(const inversion_definition& d) {
  return d.smoothness_weighting == 1 && !d.smoothness_weights.empty();
}

// A model text as the inputs carry it: a file by its name alone, since every model file is
// copied into the folder that the input stands in (a variation's own folder too); a value
// as it is.
std::string model_text(std::string_view text) {
  // A file value loses its directory and keeps only its file name; a number or other value stays
  // as typed.
  return is_file_value(text) ? file_name_of_path(text) : std::string(text);
}

// The UBC Gravity V2 layout, with no parent prefix.
std::string gravity_v2_text(const inversion_definition& d, int restart) {
  text_lines out;
  // For example, restart 1 with 50 iterations gives "1 50".
  out.add(integer_text(restart) + " " + integer_text(d.grav3d_v2_iterations));
  out.add(format_number(d.grav3d_v2_chi_factor, "0.000"));
  out.add(integer_text(d.positivity_flag));
  out.add(integer_text(d.grav3d_v2_subspace));
  out.add("mesh");
  // "topo.dat" is named only when the topography comes from a data file.
  out.add(d.topo_type != topography_type::data_file ? "null" : "topo.dat");
  out.add("gzinv3d.mtx");
  out.add("grav.obs");
  out.add(file_name_of_path(d.initial_model));
  out.add(file_name_of_path(d.reference_model));
  out.add(alpha_line(d));
  out.add(model_text(d.weighting_model));
  // Only the first bounds entry appears in this layout.
  out.add(file_name_of_path(d.model_bounds[0]));
  out.add("0");
  return out.text();
}

class input_writer {
 public:
  // The inversion folder's own input, or with `tile` a tile folder's: no parent prefix and
  // the Corvex lines of separate data types.
  input_writer(const inversion_run& run, bool tile)
      : run_(run),
        d_(run.d),
        method_(run.d.inversion_method),
        p_(tile ? "" : run.parent_prefix()),
        three_components_(!tile && method_ == inversion_method::corvex &&
                          first_type() == observation_data_type::three_components) {}

  // The model lines of the inversion folder's input.
  input_model_lines model_lines() const {
    // Null V5 bounds become "VALUE -2.0" and "VALUE 2.0", and the closing line is always "0".
    return {initial_model_line(),
            reference_model_line(),
            bounds_line(),
            v5_bound_line(d_.model_bounds[0], "VALUE -2.0"),
            v5_bound_line(d_.model_bounds[1], "VALUE 2.0"),
            "0"};
  }

  // text appends to the writer's own buffer, so each writer builds one text; a second call would
  // add to the first.
  std::string text(int restart, const input_model_lines& models) {
    const bool corvex = method_ == inversion_method::corvex;
    const bool v5 = is_v5_method(method_);

    // Corvex with three components writes "<restart> 3 1 1". Other Corvex data writes the restart
    // and the data type count, for example "0 2". The V5 methods have no restart line, and the
    // rest write the restart alone.
    if (corvex)
      out_.add(three_components_
                   ? integer_text(restart) + " 3 1 1"
                   : integer_text(restart) + " " + integer_text(run_.checked.data_type_count));
    else if (!v5)
      out_.add(integer_text(restart));
    // The inversion mode is written one-based, so a stored mode 0 becomes "1".
    if (corvex)
      out_.add("2 " + integer_text(d_.background_removal) + " " +
               format_number(d_.background_value, "0.0000"));
    else
      out_.add(integer_text(d_.inversion_mode + 1));
    out_.add(trade_off_line());
    out_.add(observation_line());
    out_.add(matrix_line());
    out_.add(models.initial_model);
    out_.add(models.reference_model);
    // The V5 methods take an extra "null" line after the reference model.
    if (v5) out_.add("null");
    if (traits_of(method_).bounds_line) out_.add(models.bounds);
    if (v5) {
      out_.add(models.lower_bound);
      out_.add(models.upper_bound);
    }
    out_.add(alpha_line(d_));
    if (v5) out_.add(d_.smoothness_method == 1 ? "SMOOTH_MOD_DIF" : "SMOOTH_MOD");
    out_.add(weighting_line());
    if (!v5) out_.add(models.closing);
    if (corvex) add_corvex_iterations();
    return out_.text();
  }

 private:
  int32_t first_type() const { return d_.obs_data_types[0]; }

  std::string prefixed(std::string_view name) const { return with_parent_prefix(p_, name); }

  std::string trade_off_line() const {
    std::string line = signed_general_text(d_.trade_off_parameter) + " " +
                       signed_general_text(d_.misfit_tolerance);
    if (method_ != inversion_method::corvex) return line;
    // A positivity flag of 0 writes 1 for magnetic or three-component data and 0 otherwise. Any
    // other flag writes the flag minus 2, so 3 gives " 1".
    if (d_.positivity_flag == 0)
      line += first_type() == observation_data_type::magnetic ||
                      first_type() == observation_data_type::three_components
                  ? " 1"
                  : " 0";
    else
      line += " " + integer_text(d_.positivity_flag - 2);
    // The integration interval is appended only when it is positive.
    if (d_.integration_interval > 0) line += " " + signed_general_text(d_.integration_interval);
    return line;
  }

  // A variation run that updates its data names its own new observation file.
  std::string observation_line() const {
    const std::string_view name = observation_file_name(d_);
    if (run_.output_mode == output_mode::variation_with_data) return std::string(name);
    return prefixed(name);
  }

  std::string matrix_line() const {
    // Methods other than Corvex name their program's matrix, such as "<program>.mtx", with the
    // prefix before it.
    if (method_ != inversion_method::corvex)
      return prefixed(std::string(traits_of(method_).programs().program) + ".mtx");
    // The three components' matrices, like every other, stay in the parent folder of a
    // variation run.
    if (three_components_) return prefixed_each(run_.checked.sensitivity_files[0]);
    // A single data type uses "corvex.mtx"; several types join each type's own file with "|".
    if (run_.checked.data_type_count <= 1) return prefixed("corvex.mtx");
    std::string line;
    for (int i = 0; i < run_.checked.data_type_count; ++i) {
      if (i > 0) line += '|';
      line += prefixed(run_.checked.sensitivity_files[i]);
    }
    return line;
  }

  // Returns the "|"-separated names, each with the parent prefix.
  std::string prefixed_each(std::string_view names) const {
    std::string line;
    // Tracing "a|b": the bar at 1 adds prefixed("a") and "|", and the search then resumes at 2.
    // The next find returns npos, and substr takes the rest, "b". An empty text yields one
    // prefixed("").
    for (std::size_t start = 0;;) {
      const std::size_t bar = names.find('|', start);
      line += prefixed(names.substr(start, bar - start));
      if (bar == std::string_view::npos) return line;
      line += '|';
      start = bar + 1;
    }
  }

  // A model value that is not a file: "VALUE" forms for the V5 methods, else as typed.
  std::string model_value(std::string_view text) const {
    if (!is_v5_method(method_)) return std::string(text);
    // For the V5 methods a null text becomes "VALUE 0.0", and "2.67" becomes "VALUE 2.67".
    if (is_null_text(text)) return "VALUE 0.0";
    return "VALUE " + std::string(text);
  }

  std::string initial_model_line() const {
    if (is_file_value(d_.initial_model)) return model_text(d_.initial_model);
    return model_value(d_.initial_model);
  }

  std::string reference_model_line() const {
    const checked_values& c = run_.checked;
    // The rock-derived reference model replaces the user's model unless the rock properties
    // application is 2.
    if (c.reference_model_used && c.rock_model_used && d_.rock_properties_application != 2)
      return prefixed(gravity_names() ? "grav3d_ref.den" : "mag3d_ref.sus");
    if (c.reference_model_used) {
      if (is_file_value(d_.reference_model)) return model_text(d_.reference_model);
      return model_value(d_.reference_model);
    }
    // Without a reference model, the V5 methods write "VALUE 0.0" and the others write "null".
    return is_v5_method(method_) ? "VALUE 0.0" : "null";
  }

  // The rock-derived models take the gravity names for the gravity methods and for
  // gravity-like Corvex data, as the extraction lines of the batch file write them.
  bool gravity_names() const { return !uses_magnetic_names(d_); }

  std::string bounds_line() const {
    const checked_values& c = run_.checked;
    if (!c.bounds_model_used) return "null";
    // The rock-derived bounds replace the user's file unless the application is 1.
    if (c.rock_model_used && d_.rock_properties_application != 1)
      return prefixed(gravity_names() ? "grav3d_bounds.den" : "mag3d_bounds.sus");
    return model_text(d_.model_bounds[0]);
  }

  std::string v5_bound_line(const std::string& text, std::string_view null_value) const {
    if (is_file_value(text)) return model_text(text);
    if (is_null_text(text)) return std::string(null_value);
    return "VALUE " + text;
  }

  std::string weighting_line() const {
    // A generated "w.dat" takes precedence over any weighting model the definition names.
    if (weighting_file_made(d_)) return "w.dat";
    return model_text(d_.weighting_model);
  }

  void add_corvex_iterations() {
    if (three_components_) {
      // For three components the iteration count is always written, and it defaults to 300 when
      // below 1.
      out_.add(d_.maximum_iterations < 1 ? "300" : integer_text(d_.maximum_iterations));
      // This factor converts degrees to radians.
      constexpr double degrees = 0.017453292;
      const double inclination = d_.mag_inclination * degrees;
      // The field's direction in the mesh's axes, as the stations are.
      const double declination = mesh_azimuth(d_.point_transform, d_.mag_declination) * degrees;
      // The direction cosines are cos I·sin D, cos I·cos D and sin I. For example, I 0 and D 0
      // give "0.0000", "1.0000" and "0.0000".
      out_.add("3 1,1," + format_number(std::cos(inclination) * std::sin(declination), "0.0000") +
               " 2,1," + format_number(std::cos(inclination) * std::cos(declination), "0.0000") +
               " 3,1," + format_number(std::sin(inclination), "0.0000") + " RMS");
    } else if (d_.maximum_iterations >= 1) {
      out_.add(integer_text(d_.maximum_iterations));
    }
  }

  const inversion_run& run_;
  const inversion_definition& d_;
  inversion_method method_;
  std::string p_;
  bool three_components_;
  text_lines out_;
};

std::string input_name(const inversion_run& run, int restart) {
  // Restart 0 gives "<program>.inp", and any other value gives "<program>.restart".
  return std::string(traits_of(run.d.inversion_method).programs().program) +
         (restart == 0 ? ".inp" : ".restart");
}

}  // namespace

generated_file inversion_input_file(const inversion_run& run, int restart) {
  // The Gravity V2 layout ignores the parent prefix and any tile model lines.
  if (traits_of(run.d.inversion_method).layout == input_layout::gravity_v2)
    return {input_name(run, restart), gravity_v2_text(run.d, restart)};
  input_writer writer(run, false);
  return {input_name(run, restart), writer.text(restart, writer.model_lines())};
}

generated_file inversion_input_file(const inversion_run& run, int restart,
                                    const input_model_lines& tile_models) {
  if (traits_of(run.d.inversion_method).layout == input_layout::gravity_v2)
    return {input_name(run, restart), gravity_v2_text(run.d, restart)};
  // A tile writer has no prefix and never takes the three-component lines.
  return {input_name(run, restart), input_writer(run, true).text(restart, tile_models)};
}

}  // namespace ostrel::kestrel

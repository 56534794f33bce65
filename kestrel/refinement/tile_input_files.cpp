#include "kestrel/refinement/tile_input_files.h"

#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"
#include "kestrel/refinement/tile_names.h"
#include "kestrel/writer/inversion_input_files.h"

namespace ostrel::kestrel {
namespace {

class tile_input_writer {
 public:
  explicit tile_input_writer(const inversion_run& run)
      : run_(run), d_(run.d), method_(run.d.inversion_method) {}

  std::string text(int restart) {
    const bool corvex = method_ == inversion_method::corvex;
    const bool v5 = is_v5_method(method_);
    if (corvex)
      out_.add(integer_text(restart) + " " + integer_text(run_.checked.data_type_count));
    else if (!v5)
      out_.add(integer_text(restart));
    if (corvex)
      out_.add("2 " + integer_text(d_.background_removal) + " " +
               format_number(d_.background_value, "0.0000"));
    else
      out_.add(integer_text(d_.inversion_mode + 1));
    out_.add(trade_off_line());
    out_.add(std::string(observation_file_name(d_)));
    out_.add(matrix_line());
    out_.add(initial_model_line());
    out_.add(reference_model_line());
    if (v5) out_.add("null");
    if (traits_of(method_).bounds_line) out_.add(bounds_line());
    if (v5) {
      out_.add(v5_value(d_.model_bounds[0], "VALUE -2.0"));
      out_.add(v5_value(d_.model_bounds[1], "VALUE 2.0"));
    }
    out_.add(alpha_line(d_));
    if (v5) out_.add(d_.smoothness_method == 1 ? "SMOOTH_MOD_DIF" : "SMOOTH_MOD");
    out_.add(d_.smoothness_weighting == 1 && !d_.smoothness_weights.empty() ? "w.dat"
                                                                            : d_.weighting_model);
    if (!v5) {
      if (corvex && d_.tile_coarse_model == 1)
        out_.add(uses_magnetic_names(d_) ? "mag_null.obs" : "grav_null.obs");
      else
        out_.add("0");
    }
    if (corvex && d_.maximum_iterations > 0) out_.add(integer_text(d_.maximum_iterations));
    return out_.text();
  }

 private:
  std::string trade_off_line() const {
    std::string line = signed_general_text(d_.trade_off_parameter) + " " +
                       signed_general_text(d_.misfit_tolerance);
    if (method_ != inversion_method::corvex) return line;
    const int32_t first = d_.obs_data_types[0];
    if (d_.positivity_flag == 0)
      line += first == observation_data_type::magnetic ||
                      first == observation_data_type::three_components
                  ? " 1"
                  : " 0";
    else
      line += " " + integer_text(d_.positivity_flag - 2);
    if (d_.integration_interval > 0) line += " " + signed_general_text(d_.integration_interval);
    return line;
  }

  std::string matrix_line() const {
    if (method_ != inversion_method::corvex)
      return std::string(traits_of(method_).program) + ".mtx";
    if (run_.checked.data_type_count <= 1) return "corvex.mtx";
    std::string line;
    for (int i = 0; i < run_.checked.data_type_count; ++i) {
      if (i > 0) line += '|';
      line += run_.checked.sensitivity_files[i];
    }
    return line;
  }

  // A model value of the V5 layout: a file by its name, else a "VALUE" form.
  std::string v5_value(const std::string& text, std::string_view null_value) const {
    if (is_file_value(text)) return file_name_of_path(text);
    if (is_null_text(text)) return std::string(null_value);
    return "VALUE " + std::string(trim_blanks(text));
  }

  std::string initial_model_line() const {
    if (method_ == inversion_method::corvex && d_.tile_use_reference == 1)
      return tile_reference_name(d_);
    if (is_v5_method(method_)) return v5_value(d_.initial_model, "VALUE 0.0");
    if (trim_blanks(d_.initial_model).empty()) return "null";
    return file_name_of_path(d_.initial_model);
  }

  std::string reference_model_line() const {
    const checked_values& c = run_.checked;
    if (d_.tile_use_reference == 1) return tile_reference_name(d_);
    if (c.reference_model_used) {
      if (c.rock_model_used && d_.rock_properties_application != 1)
        return tile_rock_reference_name(d_);
      if (is_v5_method(method_)) return v5_value(d_.reference_model, "VALUE 0.0");
      return file_name_of_path(d_.reference_model);
    }
    return is_v5_method(method_) ? "VALUE 0.0" : "null";
  }

  std::string bounds_line() const {
    const checked_values& c = run_.checked;
    if (!c.bounds_model_used) return "null";
    if (c.rock_model_used && d_.rock_properties_application != 1) return tile_rock_bounds_name(d_);
    return file_name_of_path(d_.model_bounds[0]);
  }

  const inversion_run& run_;
  const inversion_definition& d_;
  inversion_method method_;
  text_lines out_;
};

}  // namespace

generated_file tile_inversion_input_file(const inversion_run& run, int restart) {
  const method_traits& traits = traits_of(run.d.inversion_method);
  if (traits.layout == input_layout::gravity_v2) {
    inversion_run own = run;
    own.output_mode = output_mode::create;
    return inversion_input_file(own, restart);
  }
  return {std::string(traits.program) + (restart == 0 ? ".inp" : ".restart"),
          tile_input_writer(run).text(restart)};
}

}  // namespace ostrel::kestrel

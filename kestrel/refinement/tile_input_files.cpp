/*
 * Builds a tile's inversion input. tile_model_lines picks each model line from the run's
 * definition and checked values, and inversion_input_file lays those lines out with the restart
 * value. Files are named by their bare names (file_name_of_path) or by the fixed tile names from
 * tile_names, so the input reads files inside the tile folder.
 */
#include "kestrel/refinement/tile_input_files.h"

#include "common/path_text.h"
#include "common/text_helpers.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"
#include "kestrel/refinement/tile_names.h"
#include "kestrel/writer/inversion_input_files.h"

namespace ostrel::kestrel {
namespace {

// The model lines of a tile's input, which name the tile's own files.
class tile_model_lines {
 public:
  // Keeps a reference to run, so the object must not outlive it; d_ and method_ are shortcuts into
  // run.d.
  explicit tile_model_lines(const inversion_run& run)
      : run_(run), d_(run.d), method_(run.d.inversion_method) {}

  // Order: initial model, reference model, bounds, the two V5 bound values, then the closing line.
  // The V5 bounds fall back to -2.0 and 2.0 when null.
  input_model_lines lines() const {
    return {initial_model_line(),
            reference_model_line(),
            bounds_line(),
            v5_value(d_.model_bounds[0], "VALUE -2.0"),
            v5_value(d_.model_bounds[1], "VALUE 2.0"),
            closing_line()};
  }

 private:
  // A model value of the V5 layout: a file by its name, else a "VALUE" form.
  std::string v5_value(const std::string& text, std::string_view null_value) const {
    // A file value gives its bare name, a null text gives the default, and anything else is
    // written as a number: " 0.5 " becomes "VALUE 0.5".
    if (is_file_value(text)) return file_name_of_path(text);
    if (is_null_text(text)) return std::string(null_value);
    return "VALUE " + std::string(trim_blanks(text));
  }

  std::string initial_model_line() const {
    // For Corvex with tile_use_reference set, the tile's reference model also serves as the
    // starting model.
    if (method_ == inversion_method::corvex && d_.tile_use_reference == 1)
      return tile_reference_name(d_);
    if (is_v5_method(method_)) return v5_value(d_.initial_model, "VALUE 0.0");
    if (trim_blanks(d_.initial_model).empty()) return "null";
    return file_name_of_path(d_.initial_model);
  }

  std::string reference_model_line() const {
    const checked_values& c = run_.checked;
    // tile_use_reference takes precedence over any reference model given.
    if (d_.tile_use_reference == 1) return tile_reference_name(d_);
    if (c.reference_model_used) {
      // When the rock model is used and rock_properties_application is not 1, the tile reads the
      // reference extracted from the rock model.
      if (c.rock_model_used && d_.rock_properties_application != 1)
        return tile_rock_reference_name(d_);
      if (is_v5_method(method_)) return v5_value(d_.reference_model, "VALUE 0.0");
      return file_name_of_path(d_.reference_model);
    }
    // With no reference model, V5 methods get a zero value and the others "null".
    return is_v5_method(method_) ? "VALUE 0.0" : "null";
  }

  std::string bounds_line() const {
    const checked_values& c = run_.checked;
    if (!c.bounds_model_used) return "null";
    if (c.rock_model_used && d_.rock_properties_application != 1) return tile_rock_bounds_name(d_);
    // Only model_bounds[0] names the bounds file.
    return file_name_of_path(d_.model_bounds[0]);
  }

  // A Corvex tile over a coarse model reads the coarse model's forward data.
  std::string closing_line() const {
    // Corvex tiles over a coarse model close with the null forward data name; every other case
    // closes with "0".
    if (method_ == inversion_method::corvex && d_.tile_coarse_model == 1)
      return uses_magnetic_names(d_) ? "mag_null.obs" : "grav_null.obs";
    return "0";
  }

  const inversion_run& run_;
  const inversion_definition& d_;
  inversion_method method_;
};

}  // namespace

generated_file tile_inversion_input_file(const inversion_run& run, int restart) {
  return inversion_input_file(run, restart, tile_model_lines(run).lines());
}

}  // namespace ostrel::kestrel

/*
 * Checks a definition against the texts of the form's boxes before an inversion folder is written,
 * storing each accepted value into the definition as it goes. A private checker runs the checks in
 * a fixed order and stops at the first failure; each failing check shows its sentence through the
 * prompt. Data files are located through the services' locator, and the path found replaces the
 * one in the definition. check_inversion_definitions runs the whole chain and
 * check_file_definitions the check of one data file. box_texts_of builds the box texts from a
 * definition, so runs without a window check the same texts the window would.
 */
#include "kestrel/inversion/definition_checks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "kestrel/datasources/data_file_columns.h"
#include "kestrel/definition/definition_field_table.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"

namespace ostrel::kestrel {
namespace {

std::optional<double> number_of(std::string_view text) { return parse_number(text); }

// The value rounded halves to even, kept within 32 bits as the mesh boxes keep theirs.
int32_t whole(double value) {
  // Example: 2.5 gives 2 and 3.5 gives 4; values at or below the 32-bit minimum, and NaN (which
  // fails every comparison), give the minimum, and values above the maximum give the maximum.
  const double rounded = std::nearbyint(value);
  if (!(rounded > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(rounded);
}

bool file_exists(std::string_view path) {
  // A blank path never counts as a file.
  if (trim_blanks(path).empty()) return false;
  const auto native = native_path(trim_blanks(path));
  std::error_code error;
  // A path that native_path cannot convert counts as absent, and so does one whose filesystem
  // query fails.
  return native && std::filesystem::is_regular_file(*native, error);
}

// Returns why the system refuses to look for the file, with its path ("File name too long
// (/inv/...)"); nothing when it can tell whether the file is there.
std::optional<std::string> refusal(std::string_view path) {
  // Only the exception matters here: folder_exists's answer is discarded, and a Failure it throws
  // carries the system's reason.
  try {
    folder_exists(trim_blanks(path));
  } catch (const Failure& refused) {
    return refused.what();
  }
  return std::nullopt;
}

// Joins a folder and a name with the folder's own kind of separator.
std::string in_folder(const std::string& folder, std::string_view name) {
  // Example: "/inv" and "b.den" give "/inv/b.den", while "C:\inv" gives "C:\inv\b.den"; an empty
  // folder takes a backslash.
  const char separator = !folder.empty() && folder[0] == '/' ? '/' : '\\';
  return folder + separator + std::string(name);
}

// Holds references to the box texts, the definition, the prompt and the services, so it lives only
// for one check call; every failing step shows its sentence through fail and returns false.
class definition_checker {
 public:
  definition_checker(const definition_box_texts& boxes, inversion_definition& d, Prompt& prompt,
                     const check_services& services)
      : boxes_(boxes), d_(d), prompt_(prompt), services_(services) {}

  // Returns false so that a check can end with return fail(...).
  bool fail(std::string_view sentence) {
    prompt_.show_message(sentence);
    return false;
  }

  // Returns true when the file exists or the locator finds it (the path then becomes the
  // file found); otherwise fails with `missing`, or, for a folder named where the file
  // belongs or a name the system refuses, with what it is.
  bool find_data_file(std::string_view description, std::string& path, std::string_view missing) {
    // A path that already names a file is kept as it is. The refusal test comes before the
    // locator, so a name the system cannot look up is reported with the system's reason instead of
    // being searched for.
    if (file_exists(path)) return true;
    if (const auto cause = refusal(path))
      return fail("The " + std::string(description) + " named cannot be opened: " + *cause);
    std::string found = path;
    // The locator is skipped for a folder and when none is given; any nonzero answer ends the
    // check with the missing sentence.
    if (!is_folder(found) && services_.locate_data_file &&
        services_.locate_data_file(description, found) != 0)
      return fail(missing);
    if (is_folder(found))
      return fail("The " + std::string(description) + " named is a folder, not a file: " + found);
    if (!file_exists(found)) return fail(missing);
    // The path is replaced only once the found name is a file, so a failure leaves the
    // definition's text unchanged.
    path = found;
    return true;
  }

  // A number box: not numeric and out-of-range sentences; the value when it passes.
  std::optional<double> number_box(std::string_view text, std::string_view not_numeric) {
    // The sentence is shown on failure, but the caller must still return false on the empty
    // result.
    const auto value = number_of(text);
    if (!value) fail(not_numeric);
    return value;
  }

  // The order is fixed. The mesh boxes are taken first, then the boxes and files are checked, and
  // only after that is the new mesh determined and the refinement bottom checked. The first
  // failure stops the chain, leaving whatever was stored so far in the definition.
  bool all(checked_values& checked) {
    if (services_.unload_mesh_from_form && services_.unload_mesh_from_form() != 0) return false;
    // Cleared first so that flags from an earlier run never survive; models sets them again.
    checked.reference_model_used = checked.bounds_model_used = checked.rock_model_used = false;
    if (!mesh_axes()) return false;
    d_.padding_multipliers = boxes_.padding_multipliers;
    if (!field_values()) return false;
    if (!data_files()) return false;
    if (!data_types(checked)) return false;
    if (!method_values()) return false;
    if (d_.inversion_method != inversion_method::ubc_gravity_v2 && !inversion_values())
      return false;
    // field_values has already refused both boxes unless they are numeric, and these lines run
    // only after it passed, so the dereferences hold.
    d_.error_floor = static_cast<float>(*number_of(boxes_.error_floor));
    d_.error_percent = static_cast<float>(*number_of(boxes_.error_percent));
    if (!alphas()) return false;
    if (!models(checked)) return false;
    if (!batch_line_names(checked)) return false;
    if (d_.inversion_method == inversion_method::corvex) {
      // A text that is no number would be written as the default count: refused as well.
      const auto iterations = number_of(boxes_.maximum_iterations);
      // A blank box passes and keeps the default: "-1" and "ten" are refused, while "25", "0" and
      // "" pass.
      if ((iterations && *iterations < 0) ||
          (!iterations && !trim_blanks(boxes_.maximum_iterations).empty()))
        return fail("The number of iterations is not valid");
    }
    if (!run_values()) return false;
    if (d_.refinement_mode == refinement_mode::refined && !tiles()) return false;
    if (services_.determine_inversion_mesh && services_.determine_inversion_mesh() != 0)
      return false;
    return refinement_bottom();
  }

  bool file_definitions(int index) {
    // The comparisons below treat slots up to topography_data_file as point files and slots from
    // observed_data_grid on as grids.
    const std::string name(trim_blanks(d_.data_files[index]));
    if (name.empty()) return fail("No data location file has been specified");
    if (!file_exists(name)) return fail("The specified data location file does not exist");

    // kind 0 is a text file, 1 a grid or georeferenced image, and 2 a GDB file by its extension in
    // any letter case; the grid test is tried before the extension.
    int kind = 0;
    if (services_.is_grid_or_image && services_.is_grid_or_image(name))
      kind = 1;
    else if (equal_case_blind(file_extension(name), "GDB"))
      kind = 2;
    // Every grid slot must hold a grid or image; a database or text file there is refused by its
    // name.
    if (kind != 1 && index >= observed_data_grid)
      return fail("The grid file format could not be dertermined for the file: " +
                  file_name_of_path(name));

    // Only text files in the point slots are tested for being text; a database skips this test.
    if (kind == 0 && index <= topography_data_file && !looks_like_text(name))
      return fail(not_text_message(name));
    // Grids carry no columns, so the column boxes are taken and checked only for point files that
    // are text or databases.
    if (kind != 1 && index <= topography_data_file && services_.take_column_boxes &&
        services_.take_column_boxes(index) != 0)
      return false;
    if (kind != 1 && index <= topography_data_file && !column_definitions(index, kind))
      return false;

    // Slots after observed_data_grid have no offset box of their own.
    if (index <= observed_data_grid) {
      const auto offset = number_of(boxes_.elevation_offsets[index]);
      if (!offset) return fail("The elevation offset value is not numeric");
      d_.elevation_offsets[index] = static_cast<float>(*offset);
    }
    // Every passing file check sets the transformer from the definition's point transform, so the
    // reading of the data uses the current setting.
    if (services_.transformer) services_.transformer->set(d_.point_transform);
    return true;
  }

 private:
  // Each axis needs min below max, a positive cell size and a positive cell count; the first axis
  // that fails names itself, as in "Min y mesh must be less than max".
  bool mesh_axes() {
    static constexpr std::array<std::string_view, 3> names{"x", "y", "z"};
    for (int axis = axis_x; axis <= axis_z; ++axis) {
      const std::string name(names[axis]);
      if (d_.range_min[axis] >= d_.range_max[axis])
        return fail("Min " + name + " mesh must be less than max");
      if (d_.cell_size[axis] <= 0) return fail("Mesh " + name + " cell size must be positive");
      if (d_.cell_count[axis] <= 0) return fail("Mesh " + name + " must have more than one cell");
    }
    return true;
  }

  bool field_values() {
    // Each value is stored only after its own test passes. Either error value may be zero, but not
    // both: percent 0 with floor 0.5 passes.
    const auto base = number_box(boxes_.base_value, "The regional field base level is not numeric");
    if (!base) return false;
    d_.obs_data_base_value = *base;
    const auto scale = number_box(boxes_.scale_value, "The field scale value is not numeric");
    if (!scale) return false;
    if (*scale == 0) return fail("The field scale value cannot be 0");
    d_.obs_data_scale_value = *scale;
    const auto percent = number_box(boxes_.error_percent, "The percent error field is not numeric");
    if (!percent) return false;
    if (*percent < 0) return fail("The percent error field must be positive");
    const auto floor = number_box(boxes_.error_floor, "The error floor field is not numeric");
    if (!floor) return false;
    if (*floor < 0) return fail("The error floor field must be non-negative");
    if (*percent == 0 && *floor == 0)
      return fail("The percent error and error floor fields cannot both be zero");
    return true;
  }

  bool data_files() {
    // A data_file_type of 0 selects the observed point file; 1 selects the observed grids, which
    // are checked after topography.
    if (d_.data_file_type == 0) {
      if (trim_blanks(d_.data_files[observed_data_file]).empty())
        return fail("The observed data file must be specified");
      if (!find_data_file("Observed Data file", d_.data_files[observed_data_file],
                          "The specified observed data file does not exist"))
        return false;
      if (!file_definitions(observed_data_file)) return false;
    }
    if (d_.topo_type == topography_type::data_file) {
      if (trim_blanks(d_.data_files[topography_data_file]).empty()) {
        // A blank topography file quietly switches the definition to the mesh top instead of
        // failing.
        d_.topo_type = topography_type::mesh_top;
      } else {
        if (!find_data_file("Topo file", d_.data_files[topography_data_file],
                            "The topo file does not exist"))
          return false;
        if (!file_definitions(topography_data_file)) return false;
      }
    }
    if (d_.data_file_type == 1 && !data_grids()) return false;
    // The sensor offset and the minimum height place every datum, whichever box the file's
    // own check has read.
    for (int index : {0, 2}) {
      // Because this runs after every file check, slots 0 and 2 are stored even when no file check
      // read them.
      const auto offset = number_of(boxes_.elevation_offsets[index]);
      if (!offset) return fail("The elevation offset value is not numeric");
      d_.elevation_offsets[index] = static_cast<float>(*offset);
    }
    return true;
  }

  // Boxes whose values the writers use but which no check above reads: a text that is no
  // number would leave the value last accepted in the definition.
  bool run_values() {
    const inversion_method method = d_.inversion_method;
    if (is_v5_method(method) && !number_of(boxes_.number_of_threads))
      return fail("The number of threads is not numeric");
    // For Corvex a blank background topography passes; only a non-blank text that is no number is
    // refused.
    if (method == inversion_method::corvex && !trim_blanks(boxes_.background_topo).empty() &&
        !number_of(boxes_.background_topo))
      return fail("The base topo value is not numeric");
    return true;
  }

  bool data_grids() {
    auto& files = d_.data_files;
    // The first grid is required; the second and third components and the sensor grid are optional
    // and checked only when named.
    if (trim_blanks(files[observed_data_grid]).empty())
      return fail("The observed data grid file must be specified");
    if (!find_data_file("Observed Data Grid file", files[observed_data_grid],
                        "The observed data grid file does not exist"))
      return false;
    if (!file_definitions(observed_data_grid)) return false;
    const bool second = !trim_blanks(files[second_data_grid]).empty();
    const bool third = !trim_blanks(files[third_data_grid]).empty();
    // Both component files are located before either is checked, so a missing third file is
    // reported before a wrong format of the second.
    if (second && !find_data_file("Observed data component 2 file", files[second_data_grid],
                                  "The observed data 2 grid file does not exist"))
      return false;
    if (third && !find_data_file("Observed data component 3 file", files[third_data_grid],
                                 "The observed data 3 grid file does not exist"))
      return false;
    if (second && !file_definitions(second_data_grid)) return false;
    if (third && !file_definitions(third_data_grid)) return false;
    if (!trim_blanks(files[sensor_grid]).empty()) {
      if (!find_data_file("Sensor grid file", files[sensor_grid],
                          "The sensor grid file does not exist"))
        return false;
      if (!file_definitions(sensor_grid)) return false;
    }
    return true;
  }

  bool column_definitions(int index, int kind) {
    if (kind == 0) {
      // Only text files must have a numeric, positive first data line; for a database the box
      // still sets the value below without being refused.
      const auto first = number_of(boxes_.first_data_line[index]);
      if (!first) return fail("The number of the first data line is not numeric");
      if (*first <= 0) return fail("The number of the first data line must be positive");
    }
    // The first line and the read step are kept at 1 or more; the names line keeps whatever whole
    // value its box gives.
    d_.first_data_line[index] = std::max(1, whole(leading_value(boxes_.first_data_line[index])));
    d_.read_step[index] = std::max(1, whole(leading_value(boxes_.read_step[index])));
    d_.names_line[index] = whole(leading_value(boxes_.names_line[index]));

    if (d_.x_column[index] < 1) return fail("The X column location must be defined");
    if (d_.y_column[index] < 1) return fail("The Y column location must be defined");
    if (index == topography_data_file && d_.z_column[index] < 1)
      return fail("The Z column location must be defined");
    // The field count is the highest column used: X 1, Y 2, Z 0 and data column 5 give 5. A file
    // that needs fewer than 3 fields is refused.
    int highest = std::max({d_.x_column[index], d_.y_column[index], d_.z_column[index]});
    if (index == observed_data_file) {
      if (d_.data_columns[0] < 1) return fail("The mag column location must be defined");
      const auto per_cell =
          number_box(boxes_.values_per_cell, "The nuber of values per cell is not numeric");
      if (!per_cell) return false;
      if (*per_cell < 0) return fail("The nuber of values per cell must be non-negative");
      d_.obs_data_per_cell = whole(*per_cell);
      const auto interval =
          number_box(boxes_.integration_interval, "The integration interval is not numeric");
      if (!interval) return false;
      if (*interval < 0) return fail("The integration interval cannot be negative");
      d_.integration_interval = static_cast<float>(*interval);
      // The data, line and extra columns count only for the observed file.
      highest = std::max({highest, d_.data_columns[0], d_.line_column, d_.extra_value_column});
    }
    d_.data_field_counts[index] = highest;
    if (highest < 3)
      return fail(index == observed_data_file
                      ? "There are not enough distinct fields for the observed data file"
                      : "There are not enough distinct fields for the topo data file");
    return true;
  }

  bool data_types(checked_values& checked) {
    const bool corvex = d_.inversion_method == inversion_method::corvex;
    // Only Corvex lists several data types; every other method counts one.
    const int count = corvex ? leading_type_count(d_.obs_data_types) : 1;
    if (count <= 0) return fail("No data types have been selected");
    checked.data_type_count = count;
    // Reset before filling, so names from an earlier, longer list do not remain.
    checked.data_type_names = {};
    checked.sensitivity_files = {};
    if (corvex) {
      for (int i = 0; i < count; ++i) {
        const corvex_data_type type = corvex_data_type_of(d_.obs_data_types[i]);
        checked.data_type_names[i] = type.short_name;
        checked.sensitivity_files[i] = type.sensitivity_file;
      }
      // Each helper returns an empty text when the list passes, or the sentence to show when it
      // does not.
      const std::string twice = data_type_listed_twice(d_, count);
      if (!twice.empty()) return fail(twice);
      const std::string lone = lone_horizontal_component(d_, count);
      if (!lone.empty()) return fail(lone);
    }
    return true;
  }

  bool method_values() {
    const inversion_method method = d_.inversion_method;
    const int32_t first = d_.obs_data_types[0];
    const bool corvex = method == inversion_method::corvex;
    // Magnetic methods, and Corvex with magnetic data, need a numeric inclination and declination
    // and a positive intensity; here these values are only tested, not stored.
    if (is_ubc_magnetic(method) || (corvex && is_magnetic_corvex_data(d_))) {
      if (!number_of(boxes_.mag_inclination)) return fail("The mag inclination is not numeric");
      if (!number_of(boxes_.mag_declination)) return fail("The mag declination is not numeric");
      const auto intensity = number_box(boxes_.mag_intensity, "The mag intensity is not numeric");
      if (!intensity) return false;
      if (*intensity <= 0) return fail("The mag intensity must be positive");
    }
    // Only the first data type decides whether the line azimuth is needed.
    if (corvex && (first == observation_data_type::vka || first == observation_data_type::vkc) &&
        !number_of(boxes_.line_azimuth))
      return fail("The line azimuth is not numeric");
    if (corvex && d_.background_removal == 2 && !number_of(boxes_.background_value))
      return fail("The model background value is not numeric");
    if (method == inversion_method::ubc_gravity_v2) {
      // These boxes store their values only when they lose the focus: taken here as shown.
      const auto iterations =
          number_box(boxes_.grav3d_iterations, "The number of iterations is not numeric");
      if (!iterations) return false;
      if (*iterations <= 0) return fail("The number of iterations must be positive");
      const auto chi = number_box(boxes_.grav3d_chi_factor, "The Chi factor is not numeric");
      if (!chi) return false;
      if (*chi <= 0) return fail("The Chi factor must be positive");
      const auto subspace = number_box(boxes_.grav3d_subspace, "The Subspace size is not numeric");
      if (!subspace) return false;
      if (*subspace < 0) return fail("The Subspace size cannot be negative");
      // Stored as whole numbers: 10.5 iterations become 10.
      d_.grav3d_v2_iterations = whole(*iterations);
      d_.grav3d_v2_chi_factor = static_cast<float>(*chi);
      d_.grav3d_v2_subspace = whole(*subspace);
    }
    return true;
  }

  // Depth weighting, wavelet and trade-off: not for UBC Gravity V2.
  bool inversion_values() {
    // With depth weighting 1, beta must be above zero; znot only needs to be numeric.
    if (d_.depth_weighting == 1) {
      const auto beta = number_box(boxes_.weighting_beta, "The beta value is not numeric");
      if (!beta) return false;
      if (*beta <= 0) return fail("The beta value must be positive");
      if (!number_of(boxes_.weighting_znot)) return fail("The znot value is not numeric");
    }
    if (d_.wavelet_definition == 1) {
      // Compared as exact texts, so " 1" or "1.0" is refused.
      if (boxes_.wavelet_itol != "1" && boxes_.wavelet_itol != "2")
        return fail("The itol parameter must be either 1 or 2");
      const auto eps =
          number_box(boxes_.wavelet_eps, "The wavelet compression tolerance value is not numeric");
      if (!eps) return false;
      if (*eps <= 0) return fail("The wavelet compression tolerance value must be positive");
    }
    const auto trade_off =
        number_box(boxes_.trade_off, "The misfit/smoothness trade-off parameter is not numeric");
    if (!trade_off) return false;
    if (*trade_off <= 0) return fail("The misfit/smoothness trade-off parameter must be positive");
    // Only methods whose traits ask for a misfit tolerance check it.
    if (traits_of(d_.inversion_method).misfit_tolerance) {
      const auto tolerance =
          number_box(boxes_.misfit_tolerance, "The misfit tolerance value is not numeric");
      if (!tolerance) return false;
      if (*tolerance <= 0) return fail("The misfit tolerance value must be positive");
    }
    return true;
  }

  bool alphas() {
    // Only alpha_mode 1 reads the alpha boxes; any other mode passes without reading them.
    if (d_.alpha_mode != 1) return true;
    double sum = 0;
    auto alpha = [&](std::string_view text, std::string_view name) {
      const auto value = number_of(text);
      if (!value) return fail("The alpha " + std::string(name) + " value is not numeric");
      // Zero is accepted; only a negative value is refused.
      if (*value < 0) return fail("The alpha " + std::string(name) + " value must be positive");
      sum += std::abs(*value);
      return true;
    };
    if (traits_of(d_.inversion_method).alpha_s_required) {
      if (!alpha(boxes_.alpha_s, "s")) return false;
    } else if (const auto s = number_of(boxes_.alpha_s)) {
      sum += std::abs(*s);
    }
    if (!alpha(boxes_.alpha_e, "E") || !alpha(boxes_.alpha_n, "N") || !alpha(boxes_.alpha_v, "V"))
      return false;
    if (sum == 0) return fail("The alpha values cannot all be zero");
    return true;
  }

  bool models(checked_values& checked) {
    // The weighting model.
    std::string weighting(trim_blanks(boxes_.weighting_model));
    // A blank or null text stores the literal "null".
    if (!weighting.empty() && !is_null_text(weighting)) {
      if (!find_data_file("Inversion weights file", weighting,
                          "The specified weighting matrix model file does not exist"))
        return false;
      d_.weighting_model = weighting;
    } else {
      d_.weighting_model = "null";
    }
    d_.smoothness_weighting = boxes_.smoothness_weighting;
    d_.smoothness_weights = boxes_.smoothness_weights;

    // The initial and reference models: a file of that name or a constant value.
    std::string initial(trim_blanks(boxes_.initial_model));
    if (!initial.empty() && !is_null_text(initial)) {
      // A numeric text is a constant model and is stored without looking for a file.
      if (!is_numeric(initial) &&
          !find_data_file(
              "Initial model file", initial,
              "The specified initial model file does not exist in the folder: " + current_folder()))
        return false;
      d_.initial_model = initial;
    } else {
      d_.initial_model = "null";
    }
    std::string reference(trim_blanks(boxes_.reference_model));
    if (!reference.empty() && !is_null_text(reference)) {
      if (!is_numeric(reference) &&
          !find_data_file("Reference model file", reference,
                          "The specified reference model file does not exist"))
        return false;
      // Set for a constant value as well as for a file.
      checked.reference_model_used = true;
      d_.reference_model = reference;
    } else {
      d_.reference_model = "null";
    }

    const inversion_method method = d_.inversion_method;
    const int boxes = traits_of(method).bounds_boxes;
    for (int i = 0; i < boxes; ++i) {
      const std::string text(trim_blanks(boxes_.model_bounds[i]));
      if (text.empty() || is_null_text(text)) {
        d_.model_bounds[i] = "null";
        continue;
      }
      std::string rest = text;
      const std::string first_token = next_token(rest);
      // v5 methods keep only the first token when it is numeric, so "0.001 junk" stores "0.001";
      // other methods keep the whole text only when both the text and its first token are numeric.
      if (is_v5_method(method) && is_numeric(first_token)) {
        d_.model_bounds[i] = first_token;
      } else if (!is_v5_method(method) && is_numeric(text) && is_numeric(first_token)) {
        d_.model_bounds[i] = text;
      } else {
        // A bounds file is taken from the current folder unless its name says where.
        std::string path = is_absolute_path_text(text) ? text : in_folder(current_folder(), text);
        if (!find_data_file("Inversion bounds file", path,
                            method == inversion_method::ubc_gravity_v2
                                ? "The specified depth weighting matrix model file does not exist"
                                : "The specified bounds file does not exist"))
          return false;
        d_.model_bounds[i] = path;
      }
      // Set by any bound that is not null, whether a constant or a file.
      checked.bounds_model_used = true;
    }

    std::string rock(trim_blanks(boxes_.rock_property_model));
    if (!rock.empty() && !is_null_text(rock)) {
      if (!find_data_file("Rock property file", rock,
                          "The specified rock property file does not exist"))
        return false;
      // A blank rock box leaves rock_property_model as it stood.
      checked.rock_model_used = true;
      d_.rock_property_model = rock;
    }
    // A rock property model counts only alongside a reference or bounds model.
    if (!checked.reference_model_used && !checked.bounds_model_used)
      checked.rock_model_used = false;
    return true;
  }

  // The model names that batch lines carry must be safe there: the file names in the rock
  // extraction lines of the folder and in the extraction lines of every tile (each model is
  // copied into the folder, so no folder of its path goes into a line).
  // Whether the extraction lines of the tiles carry a bounds model.
  bool tiles_carry_bounds() const {
    const method_traits* row = find_method(d_.inversion_method);
    // A method missing from the table carries bounds when its code exceeds 1.
    return row ? row->tiles_carry_bounds : code_of(d_.inversion_method) > 1;
  }

  bool batch_line_names(const checked_values& checked) {
    const bool tiles = d_.refinement_mode == refinement_mode::refined;
    const bool rock = checked.rock_model_used;
    const int application = d_.rock_properties_application;
    auto check = [&](bool carried, const std::string& text, std::string_view kind) {
      // Only values that name a file and that some line carries are tested, and only by their file
      // name.
      if (!carried || !is_file_value(text)) return true;
      if (is_batch_safe_name(file_name_of_path(text))) return true;
      return fail("The " + std::string(kind) +
                  " path/file name cannot contain blank characters or any of & | < > ^ % \"");
    };
    // With tiles, bounds go into tile lines when the method says so. Without tiles, bounds go only
    // into rock lines whose application is not 1, and reference into those whose application is
    // not 2. Example: no tiles, rock used, application 1 tests the reference but not the bounds.
    const bool bounds_line =
        checked.bounds_model_used && (tiles ? tiles_carry_bounds() : rock && application != 1);
    const bool reference_line =
        checked.reference_model_used && (tiles || (rock && application != 2));
    // Only the first bounds box is tested.
    return check(tiles, d_.initial_model, "initial model") &&
           check(reference_line, d_.reference_model, "reference model") &&
           check(bounds_line, d_.model_bounds[0], "bounds model") &&
           check(rock && (bounds_line || reference_line), d_.rock_property_model,
                 "rock property model");
  }

  bool tiles() {
    const auto overlap = number_of(boxes_.tile_overlap);
    if (!overlap) return fail("The number of overlap cells is not valid");
    // Zero overlap passes and only negative values are refused; the tile sizes are tested only for
    // being numbers.
    if (*overlap < 0) return fail("The number of overlap cells must be positive");
    const auto x_size = number_of(boxes_.x_tile_size);
    if (!x_size) return fail("The X tile size is not valid");
    const auto y_size = number_of(boxes_.y_tile_size);
    if (!y_size) return fail("The Y tile size is not valid");
    const auto blend = number_of(boxes_.tile_xy_blend);
    if (!blend) return fail("The blend overlap is not valid");
    if (*blend < 0) return fail("The number of blend cells must be positive");
    // Each blend may equal the overlap but not exceed it: overlap 4 with blend 5 is refused.
    if (*blend > *overlap)
      return fail("The number of blend cells must be less than the number of overlap cells");
    const auto z_blend = number_of(boxes_.tile_z_blend);
    if (!z_blend) return fail("The z blend overlap is not valid");
    if (*z_blend < 0) return fail("The number of z blend cells must be positive");
    if (*z_blend > *overlap)
      return fail("The number of z blend cells must be less than the number of overlap cells");
    const auto min_points = number_of(boxes_.tile_min_points);
    if (!min_points) return fail("The minimum number of points per tile is not valid");
    if (*min_points < 0) return fail("The minimum number of points per tile must be positive");
    // Any multiplicative Z extension cell rules out a refinement inversion.
    if (d_.cell_count[axis_z_extension] >= 1)
      return fail(
          "The use of multiplicative Z mesh cells is not supported for refinement inversions");
    // Stored only once every tile box has passed.
    d_.tile_overlap = whole(*overlap);
    d_.x_tile_size = whole(*x_size);
    d_.y_tile_size = whole(*y_size);
    d_.tile_xy_blend = whole(*blend);
    d_.tile_z_blend = whole(*z_blend);
    d_.tile_min_points = whole(*min_points);
    return true;
  }

  bool refinement_bottom() {
    const inversion_mesh* existing = services_.existing_mesh;
    // Checked only for refinement without Corvex, against an existing mesh that has topography.
    if (d_.refinement_mode != refinement_mode::refined ||
        d_.inversion_method == inversion_method::corvex || !existing || !existing->has_topography)
      return true;
    // Compared as float: a mesh bottom of -100 against a topography bottom of -150.0 is refused,
    // while -200 passes.
    if (static_cast<float>(d_.range_min[axis_z]) > existing->topography_min)
      return fail("The bottom of the mesh refinement must be below the bottom of the topo: " +
                  format_number(existing->topography_min, "0.0"));
    return true;
  }

  const definition_box_texts& boxes_;
  inversion_definition& d_;
  Prompt& prompt_;
  const check_services& services_;
};

}  // namespace

// Throws std::logic_error when the field table lacks the weighting check box.
definition_box_texts box_texts_of(const inversion_definition& d) {
  // Each box in the form the field table gives it; the mesh and tile texts, which have code
  // of their own, as the window shows them.
  const auto shown = [&d](std::string_view box) { return named_box_text(box, d); };
  const auto shown_at = [&shown](std::string_view box, int index) {
    // Indexed boxes are looked up by names such as "Text_UBC_elevation_offset(2)".
    return shown(std::string(box) + '(' + std::to_string(index) + ')');
  };
  definition_box_texts b;
  b.padding_multipliers = d.padding_multipliers;
  b.base_value = shown("Text_UBC_regional_field");
  b.scale_value = shown("Text_UBC_regional_scale");
  b.error_percent = shown("Text_percent_error");
  b.error_floor = shown("Text_error_floor");
  // Only the two point-file slots, 0 and 1, have header boxes.
  for (int i = 0; i < 2; ++i) {
    b.first_data_line[i] = shown_at("Text_UBC_locations_nhead", i);
    b.names_line[i] = shown_at("Text_UBC_locations_name_line", i);
    b.read_step[i] = shown_at("Text_UBC_locations_nstep", i);
  }
  b.values_per_cell = shown("Text_UBC_locations_valcount");
  b.integration_interval = shown("Text_UBC_integration_interval");
  for (int i = 0; i < 3; ++i) b.elevation_offsets[i] = shown_at("Text_UBC_elevation_offset", i);
  b.mag_inclination = shown("Text_mag_inclination");
  b.mag_declination = shown("Text_mag_declination");
  b.mag_intensity = shown("Text_mag_intensity");
  b.line_azimuth = shown("Text_line_azimuth");
  b.background_value = shown("Text_inversion_background_value");
  b.grav3d_iterations = shown("Text_iterations");
  b.grav3d_chi_factor = shown("Text_chi_factor");
  b.grav3d_subspace = shown("Text_subspace");
  b.weighting_beta = shown("Text_weighting_beta");
  b.weighting_znot = shown("Text_weighting_znot");
  b.wavelet_itol = shown("Text_wavelet_itol");
  b.wavelet_eps = shown("Text_wavelet_eps");
  b.trade_off = shown("Text_inversion_par");
  b.misfit_tolerance = shown("Text_inversion_tolc");
  b.maximum_iterations = maximum_iterations_text(d);
  b.number_of_threads = shown("Text_NumThreads");
  b.background_topo = background_topo_text(d);
  b.alpha_s = shown("Text_alpha_s");
  b.alpha_e = shown("Text_alpha_e");
  b.alpha_n = shown("Text_alpha_n");
  b.alpha_v = shown("Text_alpha_v");
  b.weighting_model = shown("Text_weight_file");
  const definition_value* weighting = find_box_value("Check_create_weighting_file");
  if (weighting == nullptr)
    throw std::logic_error("the definition fields have no box Check_create_weighting_file");
  b.smoothness_weighting = box_checked(*weighting, d) ? 1 : 0;
  b.smoothness_weights = shown("Text_weight_multipliers");
  b.initial_model = shown("Text_initial_file");
  b.reference_model = shown("Text_reference_file");
  // A bounds box shows the name of its file; the window hands on the whole path it keeps.
  b.model_bounds = d.model_bounds;
  b.rock_property_model = shown("Text_rock_propery_file");
  b.tile_overlap = integer_text(d.tile_overlap);
  b.x_tile_size = integer_text(d.x_tile_size);
  b.y_tile_size = integer_text(d.y_tile_size);
  b.tile_xy_blend = integer_text(d.tile_xy_blend);
  b.tile_z_blend = integer_text(d.tile_z_blend);
  b.tile_min_points = integer_text(d.tile_min_points);
  return b;
}

int check_inversion_definitions(const definition_box_texts& boxes, inversion_definition& current,
                                checked_values& checked, Prompt& prompt,
                                const check_services& services) {
  // The checker lives only for this call; the result is 0 when every check passed and -1 after the
  // failure's message.
  return definition_checker(boxes, current, prompt, services).all(checked) ? 0 : -1;
}

int check_file_definitions(int index, const definition_box_texts& boxes,
                           inversion_definition& current, Prompt& prompt,
                           const check_services& services) {
  // An index outside the data file slots gives -1 without any message.
  if (index < observed_data_file || index > sensor_grid) return -1;
  return definition_checker(boxes, current, prompt, services).file_definitions(index) ? 0 : -1;
}

}  // namespace ostrel::kestrel

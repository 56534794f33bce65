// Loading a definition as the window does: the corrections and defaults put in on the way.
#include "kestrel/definition/definition_loading.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "definition_fields.h"
#include "sample_definitions.h"

namespace ostrel::kestrel {
namespace {

// Starts from the window's defaults through init_form_inversion_parameters, so each test begins
// both copies from one known state and changes only the field it checks.
inversion_definition defaults() {
  inversion_definition d;
  init_form_inversion_parameters(d);
  return d;
}

TEST(DefinitionLoading, ReplacesAnUnknownMethodByCorvex) {
  inversion_definition loaded = defaults(), current = defaults();
  // Code 9 is outside the codes 0 to 6 that the method list holds; load_definition_values must
  // write corvex into the loaded copy as well as the window's, so neither keeps the unknown code.
  loaded.inversion_method = method_of(9);
  load_definition_values(loaded, current);
  EXPECT_EQ(loaded.inversion_method, inversion_method::corvex);
  EXPECT_EQ(current.inversion_method, inversion_method::corvex);
}

// Each row gives a method code, the first observed data type, and the error percent and floor that
// the window's copy must hold afterwards; for example method 4 with type 0 expects percent 0 and
// floor 0.01, while method 4 with type 1 expects floor 1.
TEST(DefinitionLoading, GivesMissingDataErrorsTheDefaultsOfMethodAndType) {
  struct error_case {
    int32_t method, first_type;
    float percent, floor;
  };
  const std::vector<error_case> cases{
      {4, 0, 0, 0.01f}, {4, -1, 0, 1}, {4, 1, 0, 1},     {4, 2, 0, 0.1f},
      {4, 5, 0, 0.1f},  {0, 1, 1, 1},  {2, 0, 1, 0.05f},
  };
  for (const auto& e : cases) {
    inversion_definition loaded = defaults(), current = defaults();
    loaded.inversion_method = method_of(e.method);
    loaded.obs_data_types[0] = e.first_type;
    // Both error values are zeroed so that the defaults are put in; the expected pair then depends
    // on the method and the first type alone.
    loaded.error_percent = loaded.error_floor = 0;
    load_definition_values(loaded, current);
    // The method and type are streamed so that a failure names its row.
    EXPECT_EQ(current.error_percent, e.percent) << e.method << " " << e.first_type;
    EXPECT_EQ(current.error_floor, e.floor) << e.method << " " << e.first_type;
  }
}

TEST(DefinitionLoading, SetsAScaleOfZeroToOneInBothCopies) {
  inversion_definition loaded = defaults(), current = defaults();
  // A scale of zero is corrected to 1 in both the loaded and the current copy, as the test name
  // states.
  loaded.obs_data_scale_value = 0;
  load_definition_values(loaded, current);
  EXPECT_EQ(loaded.obs_data_scale_value, 1);
  EXPECT_EQ(current.obs_data_scale_value, 1);
}

TEST(DefinitionLoading, TakesTileValuesOnlyInRefinementMode) {
  inversion_definition loaded = defaults(), current = defaults();
  loaded.refinement_mode = refinement_mode::refined;
  loaded.x_tile_size = 64;
  // The window is in simple mode, so the file's tile size of 64 is not taken and the default 128
  // stays; the window's refinement mode also stays simple although the file's is refined.
  load_definition_values(loaded, current);
  EXPECT_EQ(current.x_tile_size, 128);
  EXPECT_EQ(current.refinement_mode, refinement_mode::simple);

  // Once the window itself is refined, the same load takes the file's tile size.
  current.refinement_mode = refinement_mode::refined;
  load_definition_values(loaded, current);
  EXPECT_EQ(current.x_tile_size, 64);
}

// Returns the names of the fields that differ between the two definitions; the point
// transform counts as one field.
std::set<std::string> changed_fields(const inversion_definition& before,
                                     const inversion_definition& after) {
  // b.at throws for a name that is missing from the second map, so both definitions must give the
  // same field names; any point_transform.* member collapses to one entry.
  const auto a = test::definition_fields(before), b = test::definition_fields(after);
  std::set<std::string> changed;
  for (const auto& [name, value] : a)
    if (b.at(name) != value)
      changed.insert(name.starts_with("point_transform.") ? "point_transform" : name);
  return changed;
}

// Each group that a read command loads takes its own fields of the file into the window's
// copy and leaves every other field as the window holds it.
TEST(DefinitionLoading, EachGroupTakesItsOwnFields) {
  // Only fields whose sample value differs from its default can appear, since changed_fields
  // reports only differences: obs_data_types[0] is 1 in both the sample and the defaults, and
  // calculation_data_types[2] is -1 in both, so neither is listed.
  const std::set<std::string> parameters{"inversion_method",
                                         "inversion_mode",
                                         "trade_off_parameter",
                                         "misfit_tolerance",
                                         "maximum_iterations",
                                         "positivity_flag",
                                         "background_removal",
                                         "background_value",
                                         "background_topo",
                                         "number_of_threads",
                                         "output_debug_information",
                                         "use_cluster_controller",
                                         "obs_data_types[1]",
                                         "obs_data_types[2]",
                                         "obs_data_type_count",
                                         "calculation_data_types[0]",
                                         "calculation_data_types[1]",
                                         "calculation_data_types[3]",
                                         "line_azimuth",
                                         "initial_model",
                                         "reference_model",
                                         "weighting_model",
                                         "model_bounds[0]",
                                         "model_bounds[1]",
                                         "rock_property_model",
                                         "rock_properties_application",
                                         "alpha_method",
                                         "alpha_mode",
                                         "alpha_s",
                                         "alpha_e",
                                         "alpha_n",
                                         "alpha_v",
                                         "depth_weighting",
                                         "depth_weighting_type",
                                         "weighting_beta",
                                         "weighting_znot",
                                         "smoothness_method",
                                         "wavelet_definition",
                                         "wavelet_type",
                                         "wavelet_itol",
                                         "wavelet_eps",
                                         "mag_inclination",
                                         "mag_declination",
                                         "mag_intensity",
                                         "grav3d_v2_iterations",
                                         "grav3d_v2_chi_factor",
                                         "grav3d_v2_subspace",
                                         "point_transform"};
  // The indexed fields are split by index: index 1 of data_files, names_line, first_data_line, the
  // x, y and z columns and elevation_offsets goes to topography, and the indices listed here go to
  // observed data.
  const std::set<std::string> observed_data{
      "data_file_type",       "data_files[0]",        "data_files[2]",
      "data_files[3]",        "data_files[4]",        "data_files[5]",
      "first_data_line[0]",   "names_line[0]",        "line_column",
      "x_column[0]",          "y_column[0]",          "z_column[0]",
      "data_columns[0]",      "data_columns[1]",      "data_columns[2]",
      "extra_value_column",   "obs_data_per_cell",    "integration_interval",
      "obs_data_base_value",  "obs_data_scale_value", "sensor_height_option",
      "elevation_offsets[0]", "elevation_offsets[2]", "error_percent",
      "error_floor"};
  const std::set<std::string> topography{
      "topo_type",    "elevation_offsets[1]", "topo_shift_option", "data_files[1]", "names_line[1]",
      "read_step[1]", "first_data_line[1]",   "x_column[1]",       "y_column[1]",   "z_column[1]"};
  // With a simple window, group 4 takes only these fields; the tile fields join them only when the
  // window is refined.
  std::set<std::string> mesh{
      "range_min[0]",           "range_min[1]",         "range_min[2]",
      "range_min[3]",           "range_max[0]",         "range_max[1]",
      "range_max[2]",           "cell_size[0]",         "cell_size[1]",
      "cell_size[2]",           "cell_size[3]",         "cell_count[0]",
      "cell_count[1]",          "cell_count[2]",        "cell_count[3]",
      "add_mesh_padding",       "use_expanded_mesh",    "padding_multipliers[0]",
      "padding_multipliers[1]", "smoothness_weighting", "smoothness_weights"};
  const std::set<std::string> tiles{
      "x_tile_size",     "y_tile_size",        "tile_overlap",      "tile_xy_blend",
      "tile_z_blend",    "tile_order[0]",      "tile_order[1]",     "tile_order[2]",
      "tile_min_points", "tile_use_reference", "tile_coarse_model", "include_regional_mesh"};

  // Loads the sample into a defaults copy that is set to the given window mode, and returns the
  // fields that the load changed; because the sample holds a value of its own in each field, every
  // field the group takes shows up.
  const auto loaded_by = [](int group, refinement_mode window_mode) {
    inversion_definition loaded = test::sample_definition(), current = defaults();
    current.refinement_mode = window_mode;
    const inversion_definition before = current;
    load_definition_group(loaded, current, group);
    return changed_fields(before, current);
  };
  EXPECT_EQ(loaded_by(1, refinement_mode::simple), parameters);
  EXPECT_EQ(loaded_by(2, refinement_mode::simple), observed_data);
  EXPECT_EQ(loaded_by(3, refinement_mode::simple), topography);
  EXPECT_EQ(loaded_by(4, refinement_mode::simple), mesh);
  std::set<std::string> mesh_and_tiles = mesh;
  mesh_and_tiles.insert(tiles.begin(), tiles.end());
  EXPECT_EQ(loaded_by(4, refinement_mode::refined), mesh_and_tiles);

  // Group 0 takes every group's fields plus the description, which none of groups 1 to 4 takes.
  std::set<std::string> all = mesh_and_tiles;
  for (const auto* group : {&parameters, &observed_data, &topography})
    all.insert(group->begin(), group->end());
  all.insert("description");
  EXPECT_EQ(loaded_by(0, refinement_mode::refined), all);
}

// A code that its list cannot show is refused by name: the key, and the value's place on a
// line of several.
TEST(DefinitionLoading, RefusesACodeOutsideItsList) {
  // Returns the message of the Failure that check_list_entries throws, or an empty string when it
  // accepts every list entry.
  const auto reason = [](auto change, int group) -> std::string {
    inversion_definition loaded = defaults();
    change(loaded);
    try {
      check_list_entries(loaded, group);
    } catch (const Failure& failure) {
      return failure.what();
    }
    return "";
  };
  EXPECT_EQ(reason([](inversion_definition& d) { d.alpha_method = 5; }, 1),
            "the Alpha method 5 is not an entry of its list");
  // Group 0 checks this list too, and the message gives the value's place on its line because the
  // value shares that line with others.
  EXPECT_EQ(reason([](inversion_definition& d) { d.depth_weighting_type = 2; }, 0),
            "the Depth weighting 2 (value 2 of its line) is not an entry of its list");
  // A negative code other than -1 is also refused.
  EXPECT_EQ(reason([](inversion_definition& d) { d.data_file_type = -2; }, 2),
            "the Data file type -2 is not an entry of its list");
  // A group checks only its own lists; -1 leaves a list without a selection.
  EXPECT_EQ(reason([](inversion_definition& d) { d.alpha_method = 5; }, 2), "");
  EXPECT_EQ(reason([](inversion_definition& d) { d.wavelet_type = -1; }, 1), "");
}

}  // namespace
}  // namespace ostrel::kestrel

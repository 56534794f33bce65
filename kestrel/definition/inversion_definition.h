// The inversion definition: the whole setup of one inversion as the main window edits it
// and as the definition files store it. Kestrel holds two of them: the loaded copy, which
// the defaults and the file readers fill, and the current copy, which the window's
// controls edit and the writers read. A file reaches the current copy only through the
// window's loading of the loaded copy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/definition/inversion_methods.h"

namespace ostrel::kestrel {

// Codes of the observed data types. "none" is the "NA" item of the lists; three_components
// stands for 20, 21 and 22 together and is offered by no list.
struct observation_data_type {
  static constexpr int32_t none = -1;
  static constexpr int32_t gravity = 0;
  static constexpr int32_t magnetic = 1;
  static constexpr int32_t gzz = 2;
  static constexpr int32_t vka = 3;
  static constexpr int32_t vkc = 4;
  static constexpr int32_t gne = 5;
  static constexpr int32_t guv = 6;
  static constexpr int32_t tx = 20;
  static constexpr int32_t ty = 21;
  static constexpr int32_t tz = 22;
  static constexpr int32_t three_components = 100;
};

// One item of a list: its code and its text.
struct code_item {
  int32_t code;
  std::string_view text;
};

// The data types of the lists that offer "NA"; the first data-type list has the same items
// without "NA".
inline constexpr std::array<code_item, 11> observation_data_type_list{{
    {-1, "NA"},
    {0, "0: Gravity"},
    {1, "1: Magnetic"},
    {2, "2: Gzz"},
    {3, "3: VKa"},
    {4, "4: VKc"},
    {5, "5: Gne"},
    {6, "6: Guv"},
    {20, "20: Tx"},
    {21, "21: Ty"},
    {22, "22: Tz"},
}};

// Whether the mesh is built anew or refines an existing one.
enum class refinement_mode : int32_t { simple = 0, refined = 1 };

// Where the top of the inversion comes from.
enum class topography_type : int32_t { data_file = 0, mesh_top = 1 };

// The codes the definition files store; any code survives the round trip.
inline constexpr int32_t code_of(refinement_mode mode) { return static_cast<int32_t>(mode); }
inline constexpr int32_t code_of(topography_type type) { return static_cast<int32_t>(type); }

// Option lists whose code is the item's position.
inline constexpr std::array<std::string_view, 4> positivity_flag_texts{
    "Default", "All Negative", "Unconstrained", "All Positive"};
inline constexpr std::array<std::string_view, 2> data_file_type_texts{"Point Data", "Grid Data"};
inline constexpr std::array<std::string_view, 3> background_removal_texts{
    "None", "Terrain correlation", "Specified value"};
inline constexpr std::array<std::string_view, 3> rock_properties_application_texts{
    "Both reference and bounds", "Reference only", "Bounds only"};
inline constexpr std::array<std::string_view, 2> alpha_method_texts{"Alpha", "Length"};
inline constexpr std::array<std::string_view, 2> depth_weighting_type_texts{"Depth", "Distance"};
inline constexpr std::array<std::string_view, 2> smoothness_method_texts{"Smallest term Only",
                                                                         "Derivative and Smallest"};
inline constexpr std::array<std::string_view, 10> wavelet_type_texts{
    "daub1", "daub2", "daub3", "daub4", "daub5", "daub6", "symm4", "symm5", "symm6", "null"};
inline constexpr std::array<std::string_view, 3> tile_coarse_model_texts{
    "Refined forward model", "Coarse forward model", "No forward model"};
inline constexpr std::array<std::string_view, 2> tile_order_direction_texts{"By Column", "By Row"};
inline constexpr std::array<std::string_view, 2> tile_order_vertical_texts{"Bottom to Top",
                                                                           "Top to Bottom"};
inline constexpr std::array<std::string_view, 2> tile_order_horizontal_texts{"Left to Right",
                                                                             "Right to Left"};

// Mesh axes: x, y, z core, and the z extension below the core, whose cells grow downward.
inline constexpr int axis_x = 0, axis_y = 1, axis_z = 2, axis_z_extension = 3;
// Data slots of data_files.
inline constexpr int observed_data_file = 0, topography_data_file = 1, observed_data_grid = 2,
                     second_data_grid = 3, third_data_grid = 4, sensor_grid = 5;
// Index of the observed and of the topography entries of the column layouts.
inline constexpr int observed_columns = 0, topography_columns = 1;

// A background topography at or below this value is "none given".
inline constexpr float no_background_topo = -1.0e32f;

struct inversion_definition {
  // Method and run options.
  kestrel::inversion_method inversion_method = kestrel::inversion_method::ubc_magnetic_v3;
  int32_t inversion_mode = 0;
  kestrel::refinement_mode refinement_mode = kestrel::refinement_mode::simple;
  float trade_off_parameter = 0;
  float misfit_tolerance = 0;
  int32_t maximum_iterations = 0;  // below 1: none given
  int32_t positivity_flag = 0;
  int32_t background_removal = 0;
  float background_value = 0;
  float background_topo = 0;  // at or below -1.0E30: none given
  int32_t number_of_threads = 0;
  int32_t output_debug_information = 0;
  int32_t use_cluster_controller = 0;

  // Mesh, by axis (x, y, z core, z extension). For the extension, range_min is its bottom
  // (always derived), cell_size its growth factor and cell_count its cells.
  std::array<double, 4> range_min{};
  std::array<double, 4> range_max{};
  std::array<double, 4> cell_size{};
  std::array<int32_t, 4> cell_count{};
  int32_t add_mesh_padding = 0;
  int32_t use_expanded_mesh = 0;
  std::array<std::string, 2> padding_multipliers;  // comma lists: x and y, z

  // Observed data and topography sources.
  int32_t data_file_type = 0;  // 0 point data, 1 grid data
  std::array<std::string, 6> data_files;
  std::array<int32_t, 6> obs_data_types{};  // in use up to the first negative one
  int32_t obs_data_type_count = 0;
  std::array<int32_t, 6> calculation_data_types{};
  int32_t calculation_data_type_count = 0;
  float line_azimuth = 0;
  // A fresh definition reads every line from the first: the boxes start from values the
  // checks accept.
  std::array<int32_t, 2> first_data_line{1, 1};  // observed, topography
  std::array<int32_t, 2> names_line{};
  std::array<int32_t, 2> read_step{1, 1};
  int32_t line_column = 0;
  std::array<int32_t, 2> x_column{};
  std::array<int32_t, 2> y_column{};
  std::array<int32_t, 2> z_column{};
  std::array<int32_t, 3> data_columns{};
  int32_t extra_value_column = 0;
  int32_t obs_data_per_cell = 0;
  float integration_interval = 0;
  // The base and scale apply to readings kept in 64 bits: in 32 bits a base such as
  // 978000.1 would move every anomaly by 0.025.
  double obs_data_base_value = 0;
  double obs_data_scale_value = 0;
  int32_t sensor_height_option = 0;  // 0 height above topography, 1 sensor elevation, -1 unset
  std::array<float, 3> elevation_offsets{};  // sensor offset, topography offset, minimum height
  float error_percent = 0;
  float error_floor = 0;
  topography_type topo_type = topography_type::data_file;
  int32_t topo_shift_option = 0;

  // Models, smoothness and weighting.
  std::string initial_model;
  std::string reference_model;
  std::string weighting_model;
  std::array<std::string, 2> model_bounds;  // bounds (or lower bounds), upper bounds
  std::string rock_property_model;
  int32_t rock_properties_application = 0;
  int32_t smoothness_weighting = 0;
  std::string smoothness_weights;
  int32_t alpha_method = 0;
  int32_t alpha_mode = 0;
  float alpha_s = 0, alpha_e = 0, alpha_n = 0, alpha_v = 0;
  int32_t depth_weighting = 0;
  int32_t depth_weighting_type = 0;
  float weighting_beta = 0;
  float weighting_znot = 0;
  int32_t smoothness_method = 0;
  int32_t wavelet_definition = 0;
  int32_t wavelet_type = 0;  // position in wavelet_type_texts
  float wavelet_itol = 0;
  float wavelet_eps = 0;

  // Field, gravity and tiling.
  float mag_inclination = 0, mag_declination = 0, mag_intensity = 0;
  int32_t grav3d_v2_iterations = 0;
  float grav3d_v2_chi_factor = 0;
  int32_t grav3d_v2_subspace = 0;
  int32_t x_tile_size = 0, y_tile_size = 0;
  int32_t tile_overlap = 0;
  int32_t tile_xy_blend = 0;
  int32_t tile_z_blend = 0;
  std::array<int32_t, 3> tile_order{};  // direction, vertical, horizontal
  int32_t tile_min_points = 0;
  int32_t tile_use_reference = 0;
  int32_t tile_coarse_model = 0;
  int32_t include_regional_mesh = 0;

  // Transform and text.
  point_transform_definition point_transform;
  std::string description;  // lines separated by CR LF

  // Window state kept beside the record, never stored in a file: the number of field names
  // found in the header of the observed-data and of the topography file.
  std::array<int32_t, 2> data_field_counts{};

  friend bool operator==(const inversion_definition&, const inversion_definition&) = default;
};

// Sets every defaulted field of the loaded copy to its default and clears its point
// transform (through the component when one is given). Fields without a default (the mesh
// ranges, the column numbers, the field values, the error settings, the base and scale
// values, the rock property model, the description, ...) keep their values.
void init_form_inversion_parameters(inversion_definition& loaded,
                                    point_transformer* transformer = nullptr);

}  // namespace ostrel::kestrel

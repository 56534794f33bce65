/*
 * Holds the compile-time table that maps each line of an inversion definition file to the
 * inversion_definition fields it carries. Each line has a key, a field group and up to
 * most_values_on_a_line values. Each value carries function pointers, built by access_of or codes
 * from member pointers, that read, write and copy its field, along with the form it is written in
 * and a box: its name, how it shows the value and which numbers it takes. The functions after the
 * table search it by line name, by box name or by group. They turn a value into box text, a list
 * item or a check state, and they store a number typed into a box after testing it.
 */
#include "kestrel/definition/definition_field_table.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"

namespace ostrel::kestrel {
namespace {

using D = inversion_definition;

// The place of a value: a member of the definition, or an entry of an array member.
template <auto member>
struct field {
  // Returns a reference through the member pointer. Its constness follows Definition, so one Place
  // serves both the const readers and the setters.
  template <class Definition>
  static auto& at(Definition& d) {
    return d.*member;
  }
};
// Like field, but indexes an array member at an index fixed at compile time, so each array slot is
// a separate place.
template <auto member, std::size_t index>
struct entry {
  template <class Definition>
  static auto& at(Definition& d) {
    return (d.*member)[index];
  }
};

// The bare value type at a place, with const and reference removed. access_of and the number
// converters choose their behaviour from it.
template <class Place>
using type_at = std::remove_cvref_t<decltype(Place::at(std::declval<D&>()))>;

// Enum fields are read through their underlying integer type, so an enum holding 2 reads as 2.0.
template <class Place>
double number_at(const D& d) {
  using T = type_at<Place>;
  if constexpr (std::is_enum_v<T>)
    return static_cast<double>(static_cast<std::underlying_type_t<T>>(Place::at(d)));
  else
    return static_cast<double>(Place::at(d));
}
// The double is converted by static_cast, which truncates an integer or enum target: 2.7 stores 2.
// take_box_number rounds whole values before calling this.
template <class Place>
void set_number_at(D& d, double value) {
  using T = type_at<Place>;
  if constexpr (std::is_enum_v<T>)
    Place::at(d) = static_cast<T>(static_cast<std::underlying_type_t<T>>(value));
  else
    Place::at(d) = static_cast<T>(value);
}
template <class Place>
const std::string& text_at(const D& d) {
  return Place::at(d);
}
template <class Place>
void set_text_at(D& d, std::string text) {
  Place::at(d) = std::move(text);
}
template <class Place>
void copy_at(const D& from, D& to) {
  Place::at(to) = Place::at(from);
}

// Builds the function table for one place at compile time. A std::string gets the text accessors;
// an arithmetic or enum type gets the number accessors; any other type fails the static_assert.
// Only float maps to single and only double to real, so every integer, bool and enum is whole.
// Every place gets copy.
template <class Place>
constexpr value_access access_of() {
  using T = type_at<Place>;
  value_access access;
  access.copy = &copy_at<Place>;
  if constexpr (std::is_same_v<T, std::string>) {
    access.kind = value_kind::text;
    access.text = &text_at<Place>;
    access.set_text = &set_text_at<Place>;
  } else {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    access.kind = std::is_same_v<T, float>    ? value_kind::single
                  : std::is_same_v<T, double> ? value_kind::real
                                              : value_kind::whole;
    access.number = &number_at<Place>;
    access.set_number = &set_number_at<Place>;
  }
  return access;
}

// The pattern stays empty except for the pattern form, which fixed passes.
constexpr definition_value written_as(value_access access, written_form form,
                                      std::string_view pattern = {}) {
  definition_value value;
  value.access = access;
  value.written = form;
  value.pattern = pattern;
  return value;
}

// The value constructors, by the form the file writes.
template <class Place>
constexpr definition_value whole() {
  return written_as(access_of<Place>(), written_form::whole);
}
template <class Place>
constexpr definition_value fixed(std::string_view pattern) {
  // The pattern is chosen per value; the range lines, for example, use "0.000000" for the minimum
  // and "0.0000000" for the rest.
  return written_as(access_of<Place>(), written_form::pattern, pattern);
}
template <class Place>
constexpr definition_value signed_general() {
  return written_as(access_of<Place>(), written_form::signed_general);
}
template <class Place>
constexpr definition_value plain() {
  return written_as(access_of<Place>(), written_form::general);
}
template <class Place>
constexpr definition_value text() {
  return written_as(access_of<Place>(), written_form::text);
}
template <class Place>
constexpr definition_value trimmed_text() {
  return written_as(access_of<Place>(), written_form::trimmed_text);
}

// A list of data-type codes with its count.
template <auto codes_member, auto count_member>
std::array<int32_t, 6>& codes_of(D& d) {
  return d.*codes_member;
}
template <auto codes_member, auto count_member>
int32_t& count_of(D& d) {
  return d.*count_member;
}
// The array and its count are copied together, so the copy never pairs one list's codes with
// another list's count.
template <auto codes_member, auto count_member>
void copy_codes(const D& from, D& to) {
  to.*codes_member = from.*codes_member;
  to.*count_member = from.*count_member;
}
// A codes value sets only the codes, count and copy accessors and not number or text, so the box
// functions that read numbers must not be given one.
template <auto codes_member, auto count_member>
constexpr definition_value codes(written_form form) {
  value_access access;
  access.kind = value_kind::codes;
  access.codes = &codes_of<codes_member, count_member>;
  access.code_count = &count_of<codes_member, count_member>;
  access.copy = &copy_codes<codes_member, count_member>;
  return written_as(access, form);
}

// second_name is an alternative name that find_box_value also matches; positivity_flag, for
// example, is found by both of its combo names.
constexpr field_box box_of(std::string_view name, shown_as shown, std::string_view pattern = {},
                           box_takes takes = box_takes::nothing,
                           std::string_view second_name = {}) {
  field_box box;
  box.name = name;
  box.shown = shown;
  box.pattern = pattern;
  box.takes = takes;
  box.second_name = second_name;
  return box;
}

// The boxes, by how they show their value.
constexpr field_box plain_box(std::string_view name, box_takes takes = box_takes::nothing) {
  return box_of(name, shown_as::plain, {}, takes);
}
constexpr field_box pattern_box(std::string_view name, std::string_view pattern,
                                box_takes takes = box_takes::nothing) {
  return box_of(name, shown_as::pattern, pattern, takes);
}
constexpr field_box text_box(std::string_view name, box_takes takes = box_takes::nothing) {
  return box_of(name, shown_as::text, {}, takes);
}
constexpr field_box file_name_box(std::string_view name) {
  return box_of(name, shown_as::file_name, {});
}
// The default is any: a list takes every number unless a line passes nothing.
constexpr field_box list_box(std::string_view name, box_takes takes = box_takes::any,
                             std::string_view second_name = {}) {
  return box_of(name, shown_as::position, {}, takes, second_name);
}
// box_item shows the second item when the value is 1 and the first item otherwise.
constexpr field_box two_item_box(std::string_view name, box_takes takes = box_takes::any) {
  return box_of(name, shown_as::second_item_for_one, {}, takes);
}
// box_checked ticks this box only for exactly 1; for the unless-zero box below it ticks any
// non-zero value.
constexpr field_box check_box(std::string_view name) {
  return box_of(name, shown_as::checked_for_one, {}, box_takes::any);
}
constexpr field_box check_box_unless_zero(std::string_view name) {
  return box_of(name, shown_as::checked_unless_zero, {}, box_takes::any);
}

// The static_assert rejects a line with more values than the array holds; count records how many
// of its slots are in use.
template <class... Values>
constexpr definition_line line(std::string_view key, field_group group, Values... values) {
  static_assert(sizeof...(Values) <= most_values_on_a_line);
  definition_line l;
  l.key = key;
  l.group = group;
  l.count = sizeof...(Values);
  l.values = {values...};
  return l;
}

// Short names used by the table below.
constexpr auto parameters = field_group::parameters;
constexpr auto observed = field_group::observed_data;
constexpr auto topography = field_group::topography;
constexpr auto mesh = field_group::mesh;
constexpr auto tiles = field_group::tiles;
constexpr auto not_loaded = field_group::not_loaded;
constexpr auto any = box_takes::any;
constexpr auto above_zero = box_takes::above_zero;
constexpr auto zero_or_above = box_takes::zero_or_above;

// Shows a whole number with no decimals.
constexpr std::string_view whole_pattern = "0";
constexpr std::string_view range_pattern = "0.0000000";

// The mesh range of an axis: its minimum, maximum, cell size and cell count.
template <std::size_t axis>
constexpr definition_line range_line(std::string_view key) {
  // X and Y carry four values. Z is written out in the table because it adds the extension axis's
  // cell size and count after its own.
  return line(key, mesh, fixed<entry<&D::range_min, axis>>("0.000000"),
              fixed<entry<&D::range_max, axis>>(range_pattern),
              fixed<entry<&D::cell_size, axis>>(range_pattern),
              fixed<entry<&D::cell_count, axis>>(range_pattern));
}

// clang-format off
constexpr std::array lines{
    line("Inversion method: ", parameters, whole<field<&D::inversion_method>>()),
    line("Inversion mode: ", parameters, whole<field<&D::inversion_mode>>()),
    line("Refinement Mode: ", not_loaded,
         whole<field<&D::refinement_mode>>().then(" ! 0=simple, 1=refined")),
    range_line<axis_x>("X Range: "),
    range_line<axis_y>("Y Range: "),
    line("Z Range: ", mesh,
         fixed<entry<&D::range_min, axis_z>>("0.000000"),
         fixed<entry<&D::range_max, axis_z>>(range_pattern),
         fixed<entry<&D::cell_size, axis_z>>(range_pattern),
         fixed<entry<&D::cell_count, axis_z>>(range_pattern),
         fixed<entry<&D::cell_size, axis_z_extension>>(range_pattern),
         fixed<entry<&D::cell_count, axis_z_extension>>(range_pattern)),
    line("Add mesh padding: ", mesh,
         whole<field<&D::add_mesh_padding>>().in(check_box("Check_add_padding_cells")),
         whole<field<&D::use_expanded_mesh>>().in(check_box("Check_do_expanded"))),
    line("X/Y padding: ", mesh, text<entry<&D::padding_multipliers, 0>>()),
    line("Z padding: ", mesh, text<entry<&D::padding_multipliers, 1>>()),
    line("Smoothness weighting: ", mesh,
         whole<field<&D::smoothness_weighting>>()
             .in(check_box_unless_zero("Check_create_weighting_file")),
         trimmed_text<field<&D::smoothness_weights>>().in(text_box("Text_weight_multipliers", any))),
    line("Trade-off parameter: ", parameters,
         signed_general<field<&D::trade_off_parameter>>()
             .in(plain_box("Text_inversion_par", above_zero))),
    line("Misfit tolerance: ", parameters,
         signed_general<field<&D::misfit_tolerance>>()
             .in(plain_box("Text_inversion_tolc", above_zero))),
    line("Maximum iterations: ", parameters, whole<field<&D::maximum_iterations>>()),
    line("Obs data types  : ", parameters,
         codes<&D::obs_data_types, &D::obs_data_type_count>(written_form::first_three_codes)
             .read_as(read_rule::codes_from_minus_one_in_version_3)),
    line("Line azimuth: ", parameters,
         fixed<field<&D::line_azimuth>>("0.0").in(pattern_box("Text_line_azimuth", "0.0", any))),
    line("Background removal  : ", parameters,
         whole<field<&D::background_removal>>()
             .in(list_box("Combo_inversion_background_method"))
             .of_list(background_removal_texts),
         fixed<field<&D::background_value>>("0.0000")
             .in(pattern_box("Text_inversion_background_value", "0.0000", any)),
         fixed<field<&D::background_topo>>("0.0000E")),
    line("Positivity flag: ", parameters,
         whole<field<&D::positivity_flag>>()
             .in(list_box("Combo_corvex_positivity", any, "Combo_positivity"))),
    line("Calculation data types  : ", parameters,
         codes<&D::calculation_data_types, &D::calculation_data_type_count>(
             written_form::leading_codes)),
    line("Data file type: ", observed,
         whole<field<&D::data_file_type>>()
             .then(" ! 0=point, 1=grid")
             .in(list_box("Combo_observed_data_file_type", box_takes::nothing))
             .of_list(data_file_type_texts)),
    line("Obs data file  : ", observed,
         text<entry<&D::data_files, observed_data_file>>()
             .in(file_name_box("Text_data_locations(0)"))),
    line("Topo data file : ", topography,
         text<entry<&D::data_files, topography_data_file>>()
             .in(file_name_box("Text_data_locations(1)"))),
    line("Obs data grid  : ", observed,
         text<entry<&D::data_files, observed_data_grid>>()
             .in(file_name_box("Text_data_locations(2)"))),
    line("Obs 2 data grid: ", observed,
         text<entry<&D::data_files, second_data_grid>>()
             .in(file_name_box("Text_data_locations(3)"))),
    line("Obs 3 data grid: ", observed,
         text<entry<&D::data_files, third_data_grid>>()
             .in(file_name_box("Text_data_locations(4)"))),
    line("Sensor grid    : ", observed,
         text<entry<&D::data_files, sensor_grid>>().in(file_name_box("Text_data_locations(5)"))),
    line("Obs data definitions: ", observed,
         whole<entry<&D::first_data_line, observed_columns>>()
             .read_as(read_rule::at_least_one)
             .in(pattern_box("Text_UBC_locations_nhead(0)", whole_pattern)),
         whole<entry<&D::names_line, observed_columns>>()
             .in(pattern_box("Text_UBC_locations_name_line(0)", whole_pattern)),
         whole<entry<&D::read_step, observed_columns>>()
             .read_as(read_rule::at_least_one)
             .in(pattern_box("Text_UBC_locations_nstep(0)", whole_pattern)),
         whole<field<&D::line_column>>(),
         whole<entry<&D::x_column, observed_columns>>(),
         whole<entry<&D::y_column, observed_columns>>(),
         whole<entry<&D::z_column, observed_columns>>(),
         whole<entry<&D::data_columns, 0>>(),
         whole<entry<&D::data_columns, 1>>(),
         whole<field<&D::extra_value_column>>(),
         whole<entry<&D::data_columns, 2>>().read_as(read_rule::when_number)),
    line("Number of Obs data per cell: ", observed,
         whole<field<&D::obs_data_per_cell>>()
             .in(pattern_box("Text_UBC_locations_valcount", whole_pattern, zero_or_above)),
         fixed<field<&D::integration_interval>>("0.0000")
             .in(pattern_box("Text_UBC_integration_interval", "0.000", any))),
    line("Obs data base value: ", observed,
         fixed<field<&D::obs_data_base_value>>("0.0000")
             .in(pattern_box("Text_UBC_regional_field", "0.0", any))),
    line("Obs data scale value: ", observed,
         fixed<field<&D::obs_data_scale_value>>("0.0000")
             .in(pattern_box("Text_UBC_regional_scale", "0.0000", box_takes::not_zero))),
    line("Sensor height definitions: ", observed,
         whole<field<&D::sensor_height_option>>()
             .in(two_item_box("Combo_UBC_elevation_offset", box_takes::nothing)),
         fixed<entry<&D::elevation_offsets, 0>>("0.00")
             .in(pattern_box("Text_UBC_elevation_offset(0)", "0.0", any)),
         fixed<entry<&D::elevation_offsets, 2>>("0.00")
             .in(pattern_box("Text_UBC_elevation_offset(2)", "0.0", any))),
    line("Error percent and floor: ", observed,
         signed_general<field<&D::error_percent>>()
             .in(plain_box("Text_percent_error", zero_or_above)),
         signed_general<field<&D::error_floor>>()
             .in(plain_box("Text_error_floor", zero_or_above))),
    line("Topo data definitions: ", topography,
         whole<entry<&D::first_data_line, topography_columns>>()
             .read_as(read_rule::at_least_one)
             .in(pattern_box("Text_UBC_locations_nhead(1)", whole_pattern)),
         whole<entry<&D::names_line, topography_columns>>()
             .in(pattern_box("Text_UBC_locations_name_line(1)", whole_pattern)),
         whole<entry<&D::read_step, topography_columns>>()
             .read_as(read_rule::at_least_one)
             .in(pattern_box("Text_UBC_locations_nstep(1)", whole_pattern)),
         whole<entry<&D::x_column, topography_columns>>(),
         whole<entry<&D::y_column, topography_columns>>(),
         whole<entry<&D::z_column, topography_columns>>()),
    line("Topo type: ", topography, whole<field<&D::topo_type>>()),
    line("Topo offset: ", topography,
         fixed<entry<&D::elevation_offsets, 1>>("0.00")
             .in(pattern_box("Text_UBC_elevation_offset(1)", "0.0", any))),
    line("Topo shift option: ", topography,
         whole<field<&D::topo_shift_option>>().in(check_box("Check_topo_shift"))),
    line("Initial model: ", parameters,
         text<field<&D::initial_model>>().in(text_box("Text_initial_file"))),
    line("Reference model: ", parameters,
         text<field<&D::reference_model>>().in(text_box("Text_reference_file"))),
    line("Weighting model: ", parameters,
         text<field<&D::weighting_model>>().in(text_box("Text_weight_file"))),
    line("Model Bounds: ", parameters,
         text<entry<&D::model_bounds, 0>>().in(file_name_box("Text_depth_weighting_file(0)"))),
    line("Model Upper Bounds: ", parameters,
         text<entry<&D::model_bounds, 1>>().in(file_name_box("Text_depth_weighting_file(1)"))),
    line("Rock Property Model: ", parameters,
         text<field<&D::rock_property_model>>().in(text_box("Text_rock_propery_file"))),
    line("Rock properties application: ", parameters,
         whole<field<&D::rock_properties_application>>()
             .in(list_box("Combo_rock_property_file"))
             .of_list(rock_properties_application_texts)),
    line("Alpha method: ", parameters,
         whole<field<&D::alpha_method>>()
             .in(list_box("Combo_alpha_method", box_takes::nothing))
             .of_list(alpha_method_texts)),
    line("Alpha mode: ", parameters, whole<field<&D::alpha_mode>>()),
    line("Alpha values: ", parameters,
         plain<field<&D::alpha_s>>().in(plain_box("Text_alpha_s", any)),
         plain<field<&D::alpha_e>>().in(plain_box("Text_alpha_e", any)),
         plain<field<&D::alpha_n>>().in(plain_box("Text_alpha_n", any)),
         plain<field<&D::alpha_v>>().in(plain_box("Text_alpha_v", any))),
    line("Depth weighting: ", parameters,
         whole<field<&D::depth_weighting>>(),
         whole<field<&D::depth_weighting_type>>()
             .in(list_box("Combo_depth_weighting_type"))
             .of_list(depth_weighting_type_texts),
         fixed<field<&D::weighting_beta>>("0.00").in(plain_box("Text_weighting_beta", any)),
         fixed<field<&D::weighting_znot>>("0.000").in(plain_box("Text_weighting_znot", any)),
         whole<field<&D::smoothness_method>>()
             .read_as(read_rule::when_left)
             .in(list_box("Combo_smoothness_method"))
             .of_list(smoothness_method_texts)),
    line("Wavelet definitions: ", parameters,
         whole<field<&D::wavelet_definition>>(),
         whole<field<&D::wavelet_type>>()
             .in(list_box("Combo_wavelet_type"))
             .of_list(wavelet_type_texts),
         fixed<field<&D::wavelet_itol>>("0.00").in(plain_box("Text_wavelet_itol", zero_or_above)),
         fixed<field<&D::wavelet_eps>>("0.00000").in(plain_box("Text_wavelet_eps", above_zero))),
    line("Mag field: ", parameters,
         fixed<field<&D::mag_inclination>>("0.00")
             .in(pattern_box("Text_mag_inclination", "0.00", any)),
         fixed<field<&D::mag_declination>>("0.00")
             .in(pattern_box("Text_mag_declination", "0.00", any)),
         fixed<field<&D::mag_intensity>>("0.00")
             .in(pattern_box("Text_mag_intensity", "0.0", any))),
    line("Grav3D V2: ", parameters,
         whole<field<&D::grav3d_v2_iterations>>().in(pattern_box("Text_iterations", whole_pattern)),
         fixed<field<&D::grav3d_v2_chi_factor>>("0.000").in(plain_box("Text_chi_factor")),
         whole<field<&D::grav3d_v2_subspace>>().in(pattern_box("Text_subspace", whole_pattern))),
    line("Number of Threads: ", parameters,
         whole<field<&D::number_of_threads>>()
             .read_as(read_rule::not_negative)
             .in(pattern_box("Text_NumThreads", whole_pattern, any))),
    line("Output Debug Information: ", parameters,
         whole<field<&D::output_debug_information>>()
             .read_as(read_rule::one_or_zero)
             .in(check_box_unless_zero("Check_OutputDebugInformation"))),
    line("X tile size: ", tiles, whole<field<&D::x_tile_size>>()),
    line("Y tile size: ", tiles, whole<field<&D::y_tile_size>>()),
    line("Tile overlap: ", tiles, whole<field<&D::tile_overlap>>()),
    line("Tile X/Y blend: ", tiles, whole<field<&D::tile_xy_blend>>()),
    line("Tile Z blend: ", tiles, whole<field<&D::tile_z_blend>>()),
    line("Tile order: ", tiles,
         whole<entry<&D::tile_order, 0>>().in(two_item_box("Combo_tile_order(0)")),
         whole<entry<&D::tile_order, 1>>().in(two_item_box("Combo_tile_order(1)")),
         whole<entry<&D::tile_order, 2>>().in(two_item_box("Combo_tile_order(2)"))),
    line("Tile min points: ", tiles, whole<field<&D::tile_min_points>>()),
    line("Tile use reference: ", tiles,
         whole<field<&D::tile_use_reference>>().in(check_box("Check_do_refinement"))),
    line("Tile coarse model: ", tiles,
         whole<field<&D::tile_coarse_model>>().in(list_box("Combo_forward_model"))),
    line("Include regional mesh: ", tiles,
         whole<field<&D::include_regional_mesh>>().in(check_box("Check_include_regional_mesh"))),
    line("Use Cluster Controller: ", parameters,
         whole<field<&D::use_cluster_controller>>().in(check_box("Check_use_cluster_controller"))),
};
// clang-format on

bool passes(box_takes takes, double number) {
  // For example, above_zero turns down 0 and accepts 0.5, and nothing turns down every number, so
  // a box that takes nothing never writes its value back.
  switch (takes) {
    case box_takes::above_zero:
      return number > 0;
    case box_takes::zero_or_above:
      return number >= 0;
    case box_takes::not_zero:
      return number != 0;
    case box_takes::any:
      return true;
    case box_takes::nothing:
      return false;
  }
  // Reached only for a value outside the enumerators, which is turned down.
  return false;
}

// The shown kinds for which box_text returns text; position and check boxes are read through
// box_item and box_checked instead.
bool shows_text(shown_as shown) {
  return shown == shown_as::plain || shown == shown_as::pattern || shown == shown_as::text ||
         shown == shown_as::file_name;
}

}  // namespace

// The key up to its first ":", with blanks trimmed, so "Obs data types  : " gives "Obs data
// types". A key with no colon keeps its whole text.
std::string_view definition_line::name() const { return trim_blanks(key.substr(0, key.find(':'))); }

// The span views the static table, so it stays valid for the whole run.
std::span<const definition_line> definition_lines() { return lines; }

const definition_line* find_definition_line(std::string_view name) {
  // A linear search that returns the first line of that name, or nullptr when none matches.
  for (const definition_line& l : lines)
    if (l.name() == name) return &l;
  return nullptr;
}

void copy_field_group(field_group group, const inversion_definition& from,
                      inversion_definition& to) {
  // Copies every value of every line in the group, including values with no box; a codes value
  // copies both its array and its count.
  for (const definition_line& l : lines)
    if (l.group == group)
      for (const definition_value& value : l.entries()) value.access.copy(from, to);
}

std::string box_text(const definition_value& value, const inversion_definition& d) {
  const value_access& access = value.access;
  switch (value.box.shown) {
    case shown_as::plain:
      // The value passes through float before formatting, so a double is shown at float precision.
      return general_text(static_cast<float>(access.number(d)));
    case shown_as::pattern:
      // The box's pattern is used, not the written one: integration_interval is written with
      // "0.0000" but shown with "0.000".
      return format_number(access.number(d), value.box.pattern);
    case shown_as::text:
      return access.text(d);
    case shown_as::file_name:
      // Only the file name is shown, not the directory part of the path.
      return file_name_of_path(access.text(d));
    default:
      return {};
  }
}

const definition_value* find_box_value(std::string_view box_name) {
  // Many boxes have an empty second_name, so searching for "" would match the first of them; an
  // empty name therefore finds nothing.
  if (box_name.empty()) return nullptr;
  for (const definition_line& l : lines)
    for (const definition_value& value : l.entries())
      if (value.box.name == box_name || value.box.second_name == box_name) return &value;
  return nullptr;
}

std::string named_box_text(std::string_view box_name, const inversion_definition& d) {
  const definition_value* value = find_box_value(box_name);
  // An unknown name, or the name of a list or check box, is a caller's error and is thrown as
  // logic_error rather than returned empty.
  if (value == nullptr || !shows_text(value->box.shown))
    throw std::logic_error("no text box of the definition fields is named " +
                           std::string(box_name));
  return box_text(*value, d);
}

std::string maximum_iterations_text(const inversion_definition& d) {
  // A count below 1 shows as empty: 0 gives "" and 25 gives "25".
  return d.maximum_iterations < 1 ? std::string() : format_number(d.maximum_iterations, "0");
}

std::string background_topo_text(const inversion_definition& d) {
  // A value at or below -1.0e30 counts as unset and shows empty; 12.34 gives "12.3".
  return d.background_topo > -1.0e30f ? format_number(d.background_topo, "0.0") : std::string();
}

int box_item(const definition_value& value, const inversion_definition& d) {
  const double number = value.access.number(d);
  // A two-item box maps 1 to item 1 and every other value to item 0, so 2 gives 0. A position box
  // uses the number, truncated, as its item index.
  if (value.box.shown == shown_as::second_item_for_one) return number == 1 ? 1 : 0;
  return static_cast<int>(number);
}

bool box_checked(const definition_value& value, const inversion_definition& d) {
  const double number = value.access.number(d);
  // With checked_unless_zero, 2 is checked; with checked_for_one, only exactly 1 is.
  return value.box.shown == shown_as::checked_unless_zero ? number != 0 : number == 1;
}

void take_box_number(const definition_value& value, inversion_definition& d, double number) {
  // A number the box does not take leaves the definition unchanged, with no error. The value must
  // be numeric, since only access_of sets set_number.
  if (!passes(value.box.takes, number)) return;
  // Whole values are rounded by nearbyint in the current rounding mode, which by default rounds
  // halves to even: 2.5 stores 2 and 3.5 stores 4.
  value.access.set_number(d,
                          value.access.kind == value_kind::whole ? std::nearbyint(number) : number);
}

}  // namespace ostrel::kestrel

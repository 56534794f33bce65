// The table of definition fields: what the reader, the writer, the loading and the window
// rely on of each entry.
#include "kestrel/definition/definition_field_table.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace ostrel::kestrel {
namespace {

bool is_number(value_kind kind) {
  return kind == value_kind::whole || kind == value_kind::single || kind == value_kind::real;
}

// Each key is found by the name the reader compares, and no two lines share it.
TEST(DefinitionFieldTable, FindsEachLineByItsName) {
  std::set<std::string_view> names;
  for (const definition_line& line : definition_lines()) {
    EXPECT_TRUE(names.insert(line.name()).second) << line.key;
    EXPECT_EQ(find_definition_line(line.name()), &line) << line.key;
    EXPECT_TRUE(line.key.ends_with(": ")) << line.key;
    EXPECT_GE(line.count, 1u) << line.key;
  }
  EXPECT_EQ(names.size(), 62u);
  EXPECT_EQ(definition_lines()[0].name(), "Inversion method");
  EXPECT_NE(find_definition_line("Calculation data types"), nullptr);
  EXPECT_EQ(find_definition_line("calculation data types"), nullptr);
  EXPECT_EQ(find_definition_line("Calculation data types  "), nullptr);
}

// Every value is written, shown and taken back in a form that fits what it holds: a text
// is never formatted as a number nor a number shown as a file name, and a list or a check
// box holds a whole number. A box is named once.
TEST(DefinitionFieldTable, FormsFitTheirValues) {
  std::set<std::string_view> boxes;
  for (const definition_line& line : definition_lines()) {
    for (const definition_value& value : line.entries()) {
      SCOPED_TRACE(std::string(line.key));
      const value_kind kind = value.access.kind;
      ASSERT_NE(value.access.copy, nullptr);
      switch (value.written) {
        case written_form::text:
        case written_form::trimmed_text:
          EXPECT_EQ(kind, value_kind::text);
          break;
        case written_form::first_three_codes:
        case written_form::leading_codes:
          EXPECT_EQ(kind, value_kind::codes);
          break;
        case written_form::pattern:
          EXPECT_FALSE(value.pattern.empty());
          EXPECT_TRUE(is_number(kind));
          break;
        default:
          EXPECT_TRUE(is_number(kind));
      }
      if (!value.list.empty()) {
        EXPECT_EQ(kind, value_kind::whole);
      }
      for (std::string_view name : {value.box.name, value.box.second_name}) {
        if (!name.empty()) {
          EXPECT_TRUE(boxes.insert(name).second) << name;
        }
      }
      if (value.box.name.empty()) continue;
      switch (value.box.shown) {
        case shown_as::text:
        case shown_as::file_name:
          EXPECT_EQ(kind, value_kind::text);
          break;
        case shown_as::plain:
        case shown_as::pattern:
          EXPECT_TRUE(is_number(kind));
          EXPECT_EQ(value.box.shown == shown_as::pattern, !value.box.pattern.empty());
          break;
        default:
          EXPECT_EQ(kind, value_kind::whole);
      }
      if (value.box.takes != box_takes::nothing && value.box.takes != box_takes::any) {
        EXPECT_TRUE(is_number(kind));
      }
    }
  }
}

// What a box shows of a value and what it takes back from it.
TEST(DefinitionFieldTable, BoxesShowAndTakeTheirValues) {
  inversion_definition d;
  init_form_inversion_parameters(d);
  const auto value = [](std::string_view key, std::size_t place) -> const definition_value& {
    return find_definition_line(key)->values[place];
  };
  d.mag_intensity = 57123.46f;
  d.data_files[topography_data_file] = "surveys/ridge/topo.xyz";
  d.tile_order[1] = 1;
  d.sensor_height_option = -1;
  d.output_debug_information = 2;
  EXPECT_EQ(box_text(value("Mag field", 2), d), "57123.5");
  EXPECT_EQ(box_text(value("Trade-off parameter", 0), d), "1");
  EXPECT_EQ(box_text(value("Topo data file", 0), d), "topo.xyz");
  EXPECT_EQ(box_item(value("Tile order", 1), d), 1);
  EXPECT_EQ(box_item(value("Sensor height definitions", 0), d), 0);
  EXPECT_EQ(box_item(value("Wavelet definitions", 1), d), 3);
  EXPECT_TRUE(box_checked(value("Output Debug Information", 0), d));
  EXPECT_TRUE(box_checked(value("Use Cluster Controller", 0), d));
  d.use_cluster_controller = 2;
  EXPECT_FALSE(box_checked(value("Use Cluster Controller", 0), d));

  // A whole number is rounded halves to even; a number the box's test refuses is not taken.
  take_box_number(value("Number of Obs data per cell", 0), d, 2.5);
  EXPECT_EQ(d.obs_data_per_cell, 2);
  take_box_number(value("Number of Obs data per cell", 0), d, -1);
  EXPECT_EQ(d.obs_data_per_cell, 2);
  take_box_number(value("Trade-off parameter", 0), d, 0);
  EXPECT_EQ(d.trade_off_parameter, 1.0f);
  take_box_number(value("Obs data scale value", 0), d, 0.25);
  EXPECT_EQ(d.obs_data_scale_value, 0.25);
  take_box_number(value("Obs data scale value", 0), d, 0);
  EXPECT_EQ(d.obs_data_scale_value, 0.25);
}

// A box is found by its name or its second name; a text is asked only of a text box the
// table names, so a misspelt or changed name is a mistake that shows at once.
TEST(DefinitionFieldTable, FindsABoxByEitherName) {
  inversion_definition d;
  init_form_inversion_parameters(d);
  d.positivity_flag = 2;
  d.mag_intensity = 57123.46f;
  EXPECT_EQ(find_box_value("Combo_positivity"), find_box_value("Combo_corvex_positivity"));
  ASSERT_NE(find_box_value("Combo_positivity"), nullptr);
  EXPECT_EQ(box_item(*find_box_value("Combo_positivity"), d), 2);
  EXPECT_EQ(named_box_text("Text_mag_intensity", d), "57123.5");
  EXPECT_EQ(find_box_value(""), nullptr);
  EXPECT_EQ(find_box_value("Text_mag_intensity "), nullptr);
  EXPECT_THROW(named_box_text("Text_max_iter", d), std::logic_error);
  EXPECT_THROW(named_box_text("Combo_positivity", d), std::logic_error);
}

}  // namespace
}  // namespace ostrel::kestrel

/*
 * Tests how projection definitions are loaded from the Projection settings section and how their
 * priority order is kept. Each setting name holds a name, optionally followed by " | " and a
 * description. Each value holds ';'-separated numbers and may end with a description. Entries with
 * too few fields, no text or no name are deleted from the store and skipped.
 * check_projection_priority_list then cleans the saved order and appends the missing names. It
 * builds two 1-based index columns, one from priority position to list entry and one back, and
 * saves the order or deletes it when the list is empty.
 */
#include "kestrel/coords/projection_loading.h"

#include <string>
#include <vector>

#include "coords_fixture.h"

namespace ostrel::kestrel {
namespace {

using test_coords::coords_world;

std::vector<std::string> names_in(const SettingsStore& store, std::string_view section) {
  std::vector<std::string> names;
  for (const auto& setting : store.list(section)) names.push_back(setting.name);
  return names;
}

std::vector<std::string> entry_names(const projection_definition_list& list) {
  std::vector<std::string> names;
  for (const auto& entry : list.entries) names.push_back(entry.name);
  return names;
}

// Both columns of the index agree with the priority names.
void expect_index_complete(const projection_definition_list& list) {
  ASSERT_EQ(list.priority_count(), list.count());
  ASSERT_EQ(list.list_index_at.size(), static_cast<std::size_t>(list.count()) + 1);
  ASSERT_EQ(list.position_of.size(), static_cast<std::size_t>(list.count()) + 1);
  for (int p = 1; p <= list.priority_count(); ++p) {
    const int i = list.list_index_at[p];
    ASSERT_GE(i, 1);
    EXPECT_EQ(list.position_of[i], p);
    // Priority position p points to entry i, and entry i points back to p.
    EXPECT_EQ(list.priority[p - 1], list.entries[i - 1].name);
  }
}

TEST(ProjectionLoading, PrunesMalformedValuesAndLoadsTheRest) {
  coords_world w;
  // The first and last settings are well formed. Eleven fields are too few, an empty value has no
  // fields, and a blank name before the bar leaves no name.
  w.store.save_all("Projection",
                   {{"UTM 55 | Zone 55 south", "3;1;2;147;0;0;0;500000;10000000;0.9996;6;55"},
                    {"Eleven fields", "3;1;2;147;0;0;0;500000;10000000;0.9996;6"},
                    {"No text", ""},
                    {" |Nameless", "3;1;2;147;0;0;0;500000;10000000;0.9996;6;55"},
                    {"Lambert", "2.5;4;x;134;-25;;-36;0;0;1;0;0.5;1.5; Own words "}});
  projection_definition_list list;
  load_projection_definitions(w.services, list);

  EXPECT_EQ(entry_names(list), (std::vector<std::string>{"UTM 55", "Lambert"}));
  const coordinate_system_definition& utm = list.entries[0];
  EXPECT_EQ(utm.defined, -1);
  // The text after " | " in the setting name becomes the description.
  EXPECT_EQ(utm.description, "Zone 55 south");
  EXPECT_EQ(utm.second_code, 3);
  EXPECT_EQ(utm.first_code, 1);
  // A read value carries the flag -1.
  EXPECT_EQ(utm.origin_longitude, (flagged_value{147, -1}));
  EXPECT_EQ(utm.zone_code, 55);
  const coordinate_system_definition& lambert = list.entries[1];
  EXPECT_EQ(lambert.second_code, 2);  // 2.5 rounds to even
  EXPECT_EQ(lambert.units_code, 2);   // not a number: the default stays
  // The empty sixth field leaves the value at -99999 with the flag 0.
  EXPECT_EQ(lambert.standard_parallel_1, (flagged_value{-99999, 0}));
  EXPECT_EQ(lambert.standard_parallel_2, (flagged_value{-36, -1}));
  EXPECT_EQ(lambert.zone_code, 0);         // 0.5 rounds to even
  EXPECT_EQ(lambert.second_zone_code, 2);  // 1.5 rounds to even
  // The text after the 13 numbers is trimmed and becomes the description, replacing the one from
  // the name.
  EXPECT_EQ(lambert.description, "Own words");

  // The malformed values are gone from the store; a name holding "|" stays.
  EXPECT_EQ(names_in(w.store, "Projection"),
            (std::vector<std::string>{"UTM 55 | Zone 55 south", "Lambert"}));
  EXPECT_EQ(w.store.get("ProjectionPriority", "OrderList"), "UTM 55;Lambert");
  expect_index_complete(list);
  EXPECT_TRUE(w.prompt.entries().empty());
}

TEST(ProjectionLoading, EmptySectionLoadsNothingAndLeavesTheOrderAlone) {
  coords_world w;
  // With no projections, the saved order is not rewritten.
  w.store.save("ProjectionPriority", "OrderList", "A;B");
  projection_definition_list list;
  load_projection_definitions(w.services, list);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(w.store.get("ProjectionPriority", "OrderList"), "A;B");
}

TEST(ProjectionPriority, DropsStaleAndRepeatedNamesAndAppendsTheMissing) {
  coords_world w;
  const std::string text = "3;1;2;0;0;0;0;0;0;1;6;0";
  w.store.save_all("Projection",
                   {{"Alpha", text}, {"Beta", text}, {"Gamma", text}, {"Delta", text}});
  // Names are trimmed. Unknown, repeated and empty names are dropped, and "alpha" adds no further
  // entry.
  w.store.save("ProjectionPriority", "OrderList", " Gamma ;Gone;Alpha;Gamma;;alpha");
  projection_definition_list list;
  load_projection_definitions(w.services, list);

  // Beta and Delta are missing from the saved order, so they are appended in list order.
  EXPECT_EQ(list.priority, (std::vector<std::string>{"Gamma", "Alpha", "Beta", "Delta"}));
  // Position 1 holds Gamma, entry 3; position 2 holds Alpha, entry 1; and so on.
  EXPECT_EQ(list.list_index_at, (std::vector<int32_t>{0, 3, 1, 2, 4}));
  // Read by entry: Alpha is at position 2, Beta at 3, Gamma at 1 and Delta at 4.
  EXPECT_EQ(list.position_of, (std::vector<int32_t>{0, 2, 3, 1, 4}));
  EXPECT_EQ(w.store.get("ProjectionPriority", "OrderList"), "Gamma;Alpha;Beta;Delta");
}

TEST(ProjectionPriority, ShortOrderOfALongListGetsACompleteIndex) {
  coords_world w;
  projection_definition_list list;
  for (int i = 1; i <= 100; ++i) {
    coordinate_system_definition record;
    record.name = "P" + std::to_string(i);
    list.entries.push_back(record);
  }
  // A priority list shorter than the entries must still index every entry.
  list.priority = {"P50", "P7"};
  ASSERT_EQ(check_projection_priority_list(w.services, list), 0);
  expect_index_complete(list);
  EXPECT_EQ(list.priority[0], "P50");
  EXPECT_EQ(list.priority[1], "P7");
  EXPECT_EQ(list.priority[2], "P1");
  EXPECT_EQ(list.position_of[50], 1);
  // The 98 appended names fill positions 3 to 100, so P100 is last.
  EXPECT_EQ(list.position_of[100], 100);
}

TEST(ProjectionPriority, EmptyListDeletesTheSavedOrder) {
  coords_world w;
  w.store.save("ProjectionPriority", "OrderList", "A;B");
  projection_definition_list list;
  ASSERT_EQ(check_projection_priority_list(w.services, list), 0);
  // The store returns "<no value>" for the removed key.
  EXPECT_EQ(w.store.get("ProjectionPriority", "OrderList"), "<no value>");
}

TEST(ProjectionPriority, AFailedSaveIsReported) {
  coords_world w;
  // A path below /dev/null cannot be created as a file, so saving the order fails.
  const SettingsStore unwritable = SettingsStore::in_file("/dev/null/settings.ini");
  coordinate_services services{unwritable, w.prompt, w.server, {}};
  projection_definition_list list;
  list.entries.resize(1);
  list.entries[0].name = "Only";
  EXPECT_EQ(check_projection_priority_list(services, list), -1);
  ASSERT_EQ(w.prompt.entries().size(), 1u);
  // The failure shows one prompt whose text starts with this phrase and returns -1.
  EXPECT_EQ(w.prompt.last_text().rfind(
                "An error occurred while saving the coordinate priority list: ", 0),
            0u);
}

}  // namespace
}  // namespace ostrel::kestrel

/*
 * Builds the projection list from the settings store and keeps its priority order consistent with
 * it. Loading resets the list and reads the stored order. Each store value is parsed and handed to
 * the server's add_projection, and malformed values are deleted from the store. The priority check
 * then rebuilds the two-way index between priority positions and list entries and ends by saving
 * the order. Both the loader and the CSV import rely on that check running after entries are
 * added.
 */
#include "kestrel/coords/projection_loading.h"

#include <exception>
#include <string_view>
#include <unordered_map>

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view projection_section = "Projection";
constexpr std::string_view priority_section = "ProjectionPriority";
constexpr std::string_view priority_key = "OrderList";
// Twelve fields reach the zone code; the second zone code and the description are optional.
constexpr std::size_t least_projection_fields = 12;

// Each of these readers leaves its target untouched when the field is not a number, so the target
// keeps the default set beforehand.
void read_real(std::string_view field, double& value) {
  if (const auto number = parse_number(field)) value = *number;
}

void read_flagged(std::string_view field, flagged_value& value) {
  if (const auto number = parse_number(field)) value = {*number, -1};
}

void read_code(std::string_view field, int32_t& code) {
  // If round_to_code fails, the failure is ignored and the code keeps whatever round_to_code left
  // in it.
  if (const auto number = parse_number(field)) round_to_code(*number, code);
}

// Sets both columns of the index for one entry.
void place(projection_definition_list& list, int list_index) {
  list.list_index_at.push_back(list_index);
  list.position_of[list_index] = static_cast<int32_t>(list.list_index_at.size()) - 1;
}

}  // namespace

bool read_projection_setting(const Setting& setting, coordinate_system_definition& record) {
  // Defaults are applied before any early return, so a value rejected as malformed still leaves a
  // defaulted record.
  set_default_coordinate_system(record);
  if (setting.value.empty()) return false;
  const auto fields = split_text(setting.value, ';');
  if (fields.size() < least_projection_fields) return false;
  const std::string_view full_name = setting.name;
  const auto bar = full_name.find('|');
  record.name = trim_blanks(full_name.substr(0, bar));
  if (record.name.empty()) return false;
  if (bar != std::string_view::npos) record.description = trim_blanks(full_name.substr(bar + 1));

  read_code(fields[0], record.second_code);
  read_code(fields[1], record.first_code);
  read_code(fields[2], record.units_code);
  read_flagged(fields[3], record.origin_longitude);
  read_flagged(fields[4], record.origin_latitude);
  read_flagged(fields[5], record.standard_parallel_1);
  read_flagged(fields[6], record.standard_parallel_2);
  read_flagged(fields[7], record.false_easting);
  read_flagged(fields[8], record.false_northing);
  read_flagged(fields[9], record.scale_factor);
  read_real(fields[10], record.zone_width);
  read_code(fields[11], record.zone_code);
  if (fields.size() > 12) read_code(fields[12], record.second_zone_code);
  // A description in the text replaces the one after the bar of the name.
  if (fields.size() > 13 && !trim_blanks(fields[13]).empty())
    record.description = trim_blanks(fields[13]);
  return true;
}

void load_projection_definitions(const coordinate_services& services,
                                 projection_definition_list& list) {
  list = projection_definition_list{};
  const std::vector<Setting> settings = services.store.list(projection_section);
  // With no projections stored, the function returns before the stored OrderList is read, checked
  // or rewritten.
  if (settings.empty()) return;

  const std::string order = services.store.get(priority_section, priority_key);
  // kNoValue is the store's answer for a missing key, and it is treated the same as an empty
  // order.
  if (order != kNoValue && !order.empty()) {
    for (std::string_view name : split_text(order, ';'))
      list.priority.emplace_back(trim_blanks(name));
  }

  list.entries.reserve(settings.size());
  std::vector<std::string> malformed;
  int counter = 0;
  for (const Setting& setting : settings) {
    try {
      coordinate_system_definition record;
      // A malformed value is only noted here. All noted names are deleted in one call after the
      // loop.
      if (!read_projection_setting(setting, record)) {
        malformed.push_back(setting.name);
        continue;
      }
      services.server.add_projection(counter, record, list);
    } catch (const std::exception& error) {
      services.prompt.show_message(
          "An error occurred while adding the loading the coordinate system definitions " +
          setting.name + ": " + error.what());
    }
  }
  services.store.remove_all(projection_section, malformed);
  check_projection_priority_list(services, list);
}

int check_projection_priority_list(const coordinate_services& services,
                                   projection_definition_list& list) {
  try {
    const int n = list.count();
    // The index is rebuilt from nothing: list_index_at keeps only its unused element 0, and
    // position_of becomes n + 1 zeros.
    list.list_index_at.assign(1, 0);
    list.position_of.assign(n + 1, 0);
    if (!list.priority.empty()) {
      // The first entry of each trimmed name.
      std::unordered_map<std::string_view, int> entry_of;
      entry_of.reserve(n);
      // emplace does not overwrite an existing key, so among entries with the same trimmed name
      // the first one wins.
      for (int i = 1; i <= n; ++i) entry_of.emplace(trim_blanks(list.entries[i - 1].name), i);

      std::vector<std::string> kept;
      for (std::string& name : list.priority) {
        // The priority names are looked up as they stand. Names read by the loader were trimmed
        // when read, while the entry names were trimmed just above.
        const auto found = entry_of.find(name);
        // A position_of value that is not zero means the entry is already placed, so a repeated
        // name is dropped.
        if (found == entry_of.end() || list.position_of[found->second] != 0) continue;
        place(list, found->second);
        kept.push_back(std::move(name));
      }
      list.priority = std::move(kept);
      // For example, entries A, B, C with the order "C;X;C" keep only C. Then A and B are
      // appended, giving list_index_at {0, 3, 1, 2} and position_of {0, 2, 3, 1}.
      if (list.priority_count() < n) {
        for (int i = 1; i <= n; ++i) {
          if (list.position_of[i] != 0) continue;
          // Appended names are not trimmed here, unlike names added in the no-order branch below.
          list.priority.push_back(list.entries[i - 1].name);
          place(list, i);
        }
      }
    } else {
      for (int i = 1; i <= n; ++i) {
        list.priority.emplace_back(trim_blanks(list.entries[i - 1].name));
        place(list, i);
      }
    }
  } catch (const std::exception& error) {
    services.prompt.show_message(
        std::string("An error occurred while validating the coordinate priority list: ") +
        error.what());
    return -1;
  }
  // The order is saved only when the check succeeds, and the function returns the result of that
  // save.
  return save_projection_priority_list(services, list);
}

int save_projection_priority_list(const coordinate_services& services,
                                  const projection_definition_list& list) {
  try {
    std::string joined;
    for (const std::string& name : list.priority) {
      if (name.empty()) continue;
      if (!joined.empty()) joined += ';';
      joined += name;
    }
    // An order with no non-empty names deletes the stored value instead of saving an empty text.
    if (joined.empty())
      services.store.remove(priority_section, priority_key);
    else
      services.store.save(priority_section, priority_key, joined);
  } catch (const std::exception& error) {
    services.prompt.show_message(
        std::string("An error occurred while saving the coordinate priority list: ") +
        error.what());
    return -1;
  }
  return 0;
}

}  // namespace ostrel::kestrel

/*
 * Fills the datum transform list through a fallback chain: the settings store first, then
 * "datum.csv", then the built-in transforms. Each record gets its block from services.define_datum
 * before services.server adds it to the list. state.csv_path is shared: the import sets it when it
 * finds no file, and create_default_datum_transforms writes the CSV there. Errors are shown
 * through services.prompt instead of being thrown, so a list may be left partly filled.
 */
#include "kestrel/coords/datum_transform_loading.h"

#include <exception>
#include <string_view>
#include <vector>

#include "common/number_format.h"
#include "common/program_folders.h"
#include "common/text_helpers.h"
#include "fileio/text_line_reader.h"
#include "kestrel/coords/data_file_paths.h"
#include "kestrel/coords/datum_csv.h"
#include "kestrel/coords/definition_csv_lines.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view datum_section = "DatumTransform";

// These names mark no real transform: they are never saved, and any stored value with such a name
// is deleted on load.
bool is_none_or_blank(std::string_view name) {
  name = trim_blanks(name);
  return name.empty() || name == "None";
}

// An empty routine leaves the block as it was.
void make_block(const coordinate_services& services, datum_transform_definition& record) {
  if (services.define_datum) services.define_datum(record);
}

// Returns the file that an import reads, or nothing.
std::optional<std::filesystem::path> datum_file_to_read(const std::string& path) {
  // Tried in order: the path as given, the path through locate_data_file (skipped for a blank
  // path), then the program folder's "datum.csv".
  if (auto native = existing_file(path)) return native;
  if (!trim_blanks(path).empty()) {
    if (auto located = existing_file(locate_data_file(path))) return located;
  }
  return existing_file(locate_data_file(program_data_file("datum.csv")));
}

}  // namespace

bool read_datum_setting(const Setting& setting, datum_transform_definition& record) {
  // Reset first so the block and any field that is not parsed start from their defaults.
  record = datum_transform_definition{};
  record.name = trim_blanks(setting.name);
  std::string_view text = setting.value;
  double* const parameters[] = {&record.Dx, &record.Dy, &record.Dz, &record.Rx,
                                &record.Ry, &record.Rz, &record.Sc};
  for (double* parameter : parameters) {
    const auto separator = text.find(';');
    // For "1;2;3;4;5;6;7;AGD" this reads seven numbers and keeps "AGD". For "1;2;3;4;5;6;7;" the
    // ";" after 7 is the last character, so it returns false; this is why the save fills an empty
    // description with the name.
    if (separator == std::string_view::npos || separator + 1 >= text.size()) return false;
    *parameter = leading_value(text.substr(0, separator));
    text.remove_prefix(separator + 1);
  }
  record.description = cut_at_null(text);
  // An empty description after cutting falls back to the name.
  if (record.description.empty()) record.description = record.name;
  return true;
}

void load_datum_transforms(const coordinate_services& services, datum_transform_state& state) {
  try {
    state.list.clear();
    const std::vector<Setting> settings = services.store.list(datum_section);
    // Plus one for row 0.
    state.list.rows.reserve(settings.size() + 1);
    std::vector<std::string> to_delete;
    for (const Setting& setting : settings) {
      datum_transform_definition record;
      if (is_none_or_blank(setting.name) || setting.value.empty() ||
          !read_datum_setting(setting, record)) {
        // Bad values are gathered and removed with one call after the loop.
        to_delete.push_back(setting.name);
        continue;
      }
      // The block is made before adding so the added record carries it.
      make_block(services, record);
      services.server.add_datum_transform(record, state.list);
    }
    services.store.remove_all(datum_section, to_delete);

    if (state.list.count() == 0) {
      // Index 0 saves every row from 1 to count, so the imported transforms are in the store on
      // the next start.
      if (import_datum_csv(services, state.csv_path, state) == 0 && state.list.count() > 0)
        save_datum_transform_setting(services, state.list, 0);
    }
    // When no file was found, the import has already created the defaults, so count is above 0 and
    // this is skipped. When a file was found but added nothing, the built-ins are made here.
    if (state.list.count() == 0) create_default_datum_transforms(services, state);
  } catch (const std::exception& error) {
    services.prompt.show_message(
        std::string("An error occurred while loading the datum_transform definitions: ") +
        error.what());
  }
}

int import_datum_csv(const coordinate_services& services, const std::string& path,
                     datum_transform_state& state) {
  const auto file_path = datum_file_to_read(path);
  if (!file_path) {
    // Remembered so the defaults are written as a new "datum.csv" in the program folder.
    state.csv_path = program_data_file("datum.csv");
    create_default_datum_transforms(services, state);
    return -1;
  }
  // A file that is there but cannot be read is said so, like a line that cannot be read.
  try {
    TextFile file(*file_path);
    // The header line chooses the column layout; an unknown header returns with the list
    // unchanged.
    const auto layout = datum_csv_layout_of(read_text_line(file));
    if (!layout) return -1;
    // Counted first so the list reserves once; read_definition_lines then rewinds and reads the
    // lines again with their numbers.
    const int in_file = count_definition_lines(file, is_datum_line);
    if (in_file == 0) return -1;

    datum_transform_list& list = state.list;
    list.rows.reserve(list.rows.size() + in_file);
    // A list that already holds transforms keeps its row 0.
    if (list.count() == 0)
      define_datum_transform(list.rows[0], "None", "None", 0, 0, 0, 0, 0, 0, 0);
    read_definition_lines(file, is_datum_line, [&](const std::string& line, int line_number) {
      // A line that cannot be read throws to the handler below, and the rows added before it stay.
      datum_transform_definition record = read_datum_line(line, *layout, line_number);
      make_block(services, record);
      services.server.add_datum_transform(record, list);
    });
  } catch (const std::exception& error) {
    services.prompt.show_message(
        std::string("An error occurred while reading the datum definitions: ") + error.what());
    return -1;
  }
  return 0;
}

void create_default_datum_transforms(const coordinate_services& services,
                                     datum_transform_state& state) {
  try {
    // Replaces the whole list, row 0 included.
    state.list.rows = built_in_datum_transforms();
    for (auto& row : state.list.rows) make_block(services, row);
    save_datum_transform_setting(services, state.list, 0);
    write_datum_transform_csv(state.csv_path, state.list, services.prompt);
  } catch (const std::exception& error) {
    services.prompt.show_message(
        std::string("An error occurred while creating the default datum: ") + error.what());
  }
}

int save_datum_transform_setting(const coordinate_services& services, datum_transform_list& list,
                                 int index) {
  // Index 2 saves only row 2, and index 0 saves rows 1 to count. An index above count saves
  // nothing and still returns 0.
  const int first = index > 0 ? index : 1;
  const int last = index > 0 ? index : list.count();
  for (int i = first; i <= last && i <= list.count(); ++i) {
    datum_transform_definition& row = list.rows[i];
    if (is_none_or_blank(row.name)) continue;
    try {
      // The description is cleaned in the row itself, so the list changes as well as the store.
      clean_definition_text(row.description);
      if (row.description.empty()) row.description = row.name;
      services.store.save(datum_section, trim_blanks(row.name), datum_transform_setting_text(row));
    } catch (const std::exception& error) {
      services.prompt.show_message("An error occurred while saving the datum definition for " +
                                   row.name + " to the list: " + error.what());
      // Stops at the first failure; the rows saved before it stay in the store.
      return -1;
    }
  }
  return 0;
}

}  // namespace ostrel::kestrel

/*
 * Keeps the recent-file list and the settings store in step. read_recent_files builds the list
 * from the numbered keys, add_file_to_MRU reorders it in memory and then rewrites every key, and
 * recent_file_caption labels one entry.
 */
#include "kestrel/definition/recent_files.h"

#include <algorithm>
#include <exception>

#include "common/error_message.h"
#include "common/folders.h"
#include "common/number_format.h"
#include "common/prompt.h"
#include "common/settings_store.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view section = "Kestrel";
constexpr std::string_view store_failed =
    "An error occurred adding the filr name to the MRU list: ";

std::string recent_file_key(std::size_t number) { return "MRU" + integer_text(number); }

}  // namespace

recent_file_list read_recent_files(const SettingsStore& store) {
  recent_file_list list;
  for (std::size_t number = 1; number <= recent_file_capacity; ++number) {
    const std::string name = store.get(section, recent_file_key(number));
    // Reading stops at the first gap, so a value stored after an empty key is never read;
    // add_file_to_MRU writes empty texts after the last entry, and those empty keys end the list
    // here.
    if (name == kNoValue || name.empty()) break;
    if (!existing_file_name(name).empty()) list.entries.push_back(name);
  }
  return list;
}

int add_file_to_MRU(recent_file_list& list, const std::string& fname, const SettingsStore& store,
                    Prompt& messages) {
  auto& entries = list.entries;
  const auto found = std::find(entries.begin(), entries.end(), fname);
  if (found != entries.end()) {
    // Rotating the range up to and including the found name moves it to the front and shifts the
    // names before it down one, keeping their order: A B C with C found becomes C A B.
    std::rotate(entries.begin(), found, found + 1);
  } else {
    // Cutting a full list to five before the insert keeps it at six.
    if (entries.size() >= recent_file_capacity) entries.resize(recent_file_capacity - 1);
    entries.insert(entries.begin(), fname);
  }

  std::vector<Setting> values;
  for (std::size_t i = 0; i < recent_file_capacity; ++i)
    values.push_back({recent_file_key(i + 1), i < entries.size() ? entries[i] : std::string()});
  try {
    store.save_all(section, values);
  } catch (const std::exception& error) {
    messages.show_message(std::string(store_failed) + describe_exception(error), {},
                          MessageIcon::critical);
    return -1;
  }
  return 0;
}

std::string recent_file_caption(const recent_file_list& list, std::size_t index) {
  return integer_text(index + 1) + ": " + list.entries.at(index);
}

}  // namespace ostrel::kestrel

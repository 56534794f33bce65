// The list of the six most recent definition files, newest first, kept in the settings
// store as the values "MRU1" to "MRU6" of the section "Kestrel" so that the next start
// can show it again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
class Prompt;
class SettingsStore;
}  // namespace ostrel

namespace ostrel::kestrel {

inline constexpr std::size_t recent_file_capacity = 6;

struct recent_file_list {
  std::vector<std::string> entries;  // full file names, the most recent first
};

// Returns the list kept in the store: the values "MRU1" onwards up to the first missing or
// empty one, leaving out files that no longer exist.
recent_file_list read_recent_files(const SettingsStore& store);

// Puts the file at the top of the list (names compare exactly, letter case included): a
// new name pushes the others down and the oldest out of a full list; a name already listed
// moves up from its place. Then stores all six values, the empty text past the last entry.
// Returns 0, or -1 after showing "An error occurred adding the filr name to the MRU list: "
// and the reason when the store cannot be written (the list keeps the change).
int add_file_to_MRU(recent_file_list& list, const std::string& fname, const SettingsStore& store,
                    Prompt& messages);

// Returns the menu caption of the entry at the index (0 for the most recent): its number
// from 1, ": " and the file name.
std::string recent_file_caption(const recent_file_list& list, std::size_t index);

}  // namespace ostrel::kestrel

// Finding a data file that a definition file names, when the file is not where the name
// says: beside the definition, in the folders above it, where the user last pointed, or
// under a moved folder tree. Once the user has pointed at one moved file, later files of
// the same old tree are found without asking.
#pragma once

#include <string>
#include <string_view>

#include "common/file_dialogs.h"
#include "common/prompt.h"

namespace ostrel {

// What the search learnt from the user; it lives as long as the program.
struct RelocationMemory {
  std::string located_folder;  // the folder of the last file the user located by hand
  std::string old_prefix;      // a moved tree: its old start ...
  std::string new_prefix;      // ... and where it is now
};

// The question asked, while a definition file is read, when the user cancels the search
// for one of its data files.
inline constexpr std::string_view stop_reading_question =
    "Cancel reading rest of specification file?";

// Looks for the data file `path` (described by `description` in the question shown when
// all else fails) named in the definition file `definition_file` (may be empty). On
// success the path becomes the file found and the status is 0. When the user cancels the
// dialog and agrees to stop (`stop_question`), returns -1 (stop reading the definition);
// when the user gives up on this one file only, the path becomes empty and the status is
// 0. With no question (a command that checks its files, whose own message then names the
// missing file) a cancel returns -1 at once. The current folder is the same afterwards.
int find_definition_data_file(std::string_view description, std::string& path,
                              std::string_view definition_file, RelocationMemory& memory,
                              FileDialogs& dialogs, Prompt& prompt,
                              std::string_view stop_question = stop_reading_question);

}  // namespace ostrel

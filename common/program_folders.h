// The program's own folders, fixed once at start-up, and the files that live in them:
//   temporary folder         the system's temporary folder, ending with "/"
//   application-data folder  ${XDG_DATA_HOME:-~/.local/share}/Ostrel
//   program folder           ${XDG_DATA_HOME:-~/.local/share}/Ostrel/Bin
// Shipped data files (projection and datum lists, ...) are installed in share/ostrel beside
// the executable's bin folder; locate_data_file copies them into the program folder.
#pragma once

#include <string>
#include <string_view>

#include "failure/failure.h"

namespace ostrel {

struct ProgramFolders {
  std::string temporary;
  std::string application_data;
  std::string program;
};

// Fixes the program folders from the environment and creates the application-data and
// program folders when missing (a folder that cannot be created is left missing); returns
// them.
const ProgramFolders& set_program_folders();
// Returns the program folders, fixing them at the first call.
const ProgramFolders& program_folders();

// Returns the folder of the running program (no trailing separator).
std::string executable_folder();

// Returns the target path of a program data file when it exists. Otherwise looks for its
// file name in the program folder, the application-data folder, the running program's
// folder and the shipped data folder; copies the first one found to the target and returns
// the target (or the place found when the copy fails); empty when found nowhere.
std::string locate_data_file(std::string_view target) noexcept;

// Creates a new, empty file in the folder named from the first three characters of the
// prefix, a unique part and ".tmp"; returns its full name, or the failure that says why it
// cannot be made.
// While a run is recorded (fileio/run_files.h) the file is one of its temporaries: gone
// when the run ends, unless its owner removes it first (and says so, run_record::
// temporary_gone).
Result<std::string> make_temporary_file_name(std::string_view folder, std::string_view prefix);

}  // namespace ostrel

// Heron's start from its command line. One inversion folder that exists, while the run
// settings are stored, makes a batch run: the set-up starts at once and the end of the run
// ends the program. Anything else waits in the window for its user; where there is no
// display for the window, such a start ends at once and says what it lacks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "heron/servers/path_mapper.h"

namespace ostrel::heron {

// The start of a message on a failure of the start-up.
inline constexpr std::string_view kStartFailed = "An error occurred while starting the program: ";

// Returns the inversion folder of a batch start: `arguments` (the program's, its name first)
// name an existing folder and `run_keys_present` says that the run settings are stored.
// Otherwise returns the failure that tells a start without a window what it lacks. Throws
// Failure when the folder's closing double quote is missing.
Result<std::filesystem::path> batch_folder(const std::vector<std::string>& arguments,
                                           bool run_keys_present, const PathMapper& mapper);

// Returns the folder as the run is given it: absolute, without "." and ".." steps, with one
// trailing separator.
std::string inversion_folder_text(const std::filesystem::path& folder);

}  // namespace ostrel::heron

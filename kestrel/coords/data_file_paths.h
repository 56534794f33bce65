// The data files of the coordinate lists ("projection.csv", "datum.csv"): where they are
// looked for and how a path text reaches the file system. Internal to kestrel/coords.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::kestrel {

// Returns the program folder's path of the data file.
std::string program_data_file(std::string_view name);

// Returns the native path of a file that exists (not a folder); nothing otherwise.
std::optional<std::filesystem::path> existing_file(std::string_view path);

}  // namespace ostrel::kestrel

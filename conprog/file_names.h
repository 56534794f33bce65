// File names as the console programs take them from arguments, the console or a
// parameter file. Names written for Windows (the generated batch lines say "..\mesh")
// work here too: a name is used as it stands when a file of that name exists, and
// otherwise every "\" in it is a folder separator. Names are never cut to a fixed length.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::conprog {

// Returns the name without its trailing blanks.
std::string trim_trailing_blanks(std::string_view name);

// Returns the path under which the name is found on this system.
std::filesystem::path native_path(std::string_view name);

// Returns what lies under the path of an input file (not_found when nothing is there).
// Throws FileError ("cannot open '<path>': File name too long") when the system refuses
// to look, so that a name it cannot take is never reported as a missing file.
std::filesystem::file_status input_file_status(const std::filesystem::path& path);

// Returns true when the two paths name the same file or folder, whether or not it exists
// yet ("tile/../mesh" and "mesh" do; so do two links to one file).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace ostrel::conprog

// A variation inverts with the sensitivity matrix of the inversion it builds on, which was
// made for that inversion's stations and field. Its own observation file ("Update Data
// Files") may carry other readings and errors, never other stations.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel::kestrel {

// Returns how the stations of the observation file `written` differ from those of `parent`
// (both as Kestrel writes them: head lines, a count, then a datum a line that starts with its
// x, y and z): the first differing head line, count or station, naming both files and
// lines; empty when they are the same. Throws FileError when a file cannot be read.
std::string station_difference(const std::filesystem::path& parent,
                               const std::filesystem::path& written);

}  // namespace ostrel::kestrel

// Renames that belong together: a matrix with its record and its assembly file, or a list
// of kept tasks. They are moved all or none, each never over a file of its new name, so that
// no result is ever parted from what tells what it is.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::heron {

// Renames `from` to `to`, never over a file of that name; throws FileError naming the file
// and the cause when it cannot.
using FileRename =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

struct FileMove {
  std::filesystem::path from;
  std::filesystem::path to;
};

// Makes the moves in order. When one fails, those already made are moved back, newest first.
// Returns empty when every move was made; else what stopped them (the file and the cause),
// and any file that could not be moved back with its name of now.
std::string move_together(const std::vector<FileMove>& moves, const FileRename& rename);

}  // namespace ostrel::heron

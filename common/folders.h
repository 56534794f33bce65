// Folders and files on the file system, reached through path texts (see path_text.h).
// A path on a drive ("C:\...") or a network share ("\\server\share\...") has no place on
// this system: it never exists.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// Returns the native form of a path ("\" read as "/"), or nothing for a path on a drive or
// a network share.
std::optional<std::filesystem::path> native_path(std::string_view path);

// Returns the current folder (no trailing separator), or empty when it cannot be had.
std::string current_folder();

// Returns the file name of the first file that the path names ("*" and "?" match in the
// file name), or empty when the trimmed path is empty, nothing matches or the search fails.
std::string existing_file_name(std::string_view path) noexcept;

// Returns true when a folder or a file of that name exists. Throws Failure when the system
// cannot tell (a path too long, a folder it may not search).
bool folder_exists(std::string_view path);

// Returns true when the path names an existing folder (never a file); false when it cannot
// be told.
bool is_folder(std::string_view path) noexcept;

// Makes the folder current, or the folder of a file; nothing when the trimmed path is
// empty, equals the current folder or names nothing that exists. Never fails.
void change_to_folder(std::string_view path) noexcept;

}  // namespace ostrel

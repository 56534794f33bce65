// Taking path texts apart and putting them together, without touching the file system
// (only the absolute form reads the current folder).
//
// A path may separate its components with "\" or "/". A letter and a colon ("C:") or
// "\\server\share" at its start is a drive: such a path is a Windows path, and results
// built from it use "\". A path beginning with "/" is a path of this system and results use
// "/"; a relative path is resolved against the current folder, so its absolute form uses
// "/" too. A path beginning with a single "\" is rooted, without a drive.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// Returns true for "\" and "/".
bool is_path_separator(char c);

// Returns the absolute form: resolved against the current folder when relative, with "."
// and ".." components removed and no trailing separator (except at a root such as "C:\").
std::string absolute_path_text(std::string_view path);

// Returns the last component of the path's absolute form; the path as passed when it holds
// no separator; empty when it ends with a separator. The path is first trimmed and cut
// before its first NUL.
std::string file_name_of_path(std::string_view path);

// Returns the folder of the path with its trailing separator: empty when the path holds no
// separator; a path that ends with a separator unchanged (in absolute form when it holds a
// "."); else the absolute form up to and including its last separator.
std::string folder_of_path(std::string_view path);

// Returns the folder of the path without its drive, beginning and ending with a separator
// ("\" for a file in the root of drive C:); empty when there is no folder.
std::string folder_with_separators(std::string_view path);

// Returns the text after the last "." of the file name, without the dot; empty when none.
std::string file_extension(std::string_view path);

// Returns the file name without its last "." and what follows.
std::string file_base_name(std::string_view path);

// Returns the drive of the absolute form: "C:", "\\server\share", or empty for a path of
// this system.
std::string drive_of_path(std::string_view path);

// Returns the path with "." and ".." steps removed, kept relative when it is relative.
std::string canonical_path(std::string_view path);

// Returns the path relative to the base folder (which ends with a separator), or the path
// unchanged when their first three characters differ. Components compare exactly.
std::string relative_path(std::string_view base_folder, std::string_view path);

}  // namespace ostrel

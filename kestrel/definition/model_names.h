// How the model and file texts of a definition are read by the writers: a text names a
// file unless it is empty, "null" or a number; file names taken from the parent folder
// get "..\" only when they are relative; and a name that goes into a batch line must be
// one that a batch line carries safely.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::kestrel {

// Returns true when the trimmed text is "null" in any letter case.
bool is_null_text(std::string_view text);

// Returns true when the text names a file: not empty, not "null" in any case and not a
// number.
bool is_file_value(std::string_view text);

// Returns true for a path that starts at a root: "\" or "/" first, or a drive letter.
bool is_absolute_path_text(std::string_view path);

// Returns the prefix followed by the name, or the name alone when it is absolute.
std::string with_parent_prefix(std::string_view prefix, std::string_view name);

// Returns true when the name holds none of the characters that a batch line would split
// or read as an operator: a blank, & | < > ^ % or a double quote, or a line end.
bool is_batch_safe_name(std::string_view name);

}  // namespace ostrel::kestrel

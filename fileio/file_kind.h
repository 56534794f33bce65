// What stands under a file's name, for the writers of a program's own files (its records,
// lists and logs): those are plain files of the program, and anything else in their place
// (a link, a pipe, a device, a folder) is refused at once, with what it is, instead of being
// written through or waited on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace ostrel {

// Returns what a file of this mode is: "a plain file", "a symbolic link", "a named pipe
// (FIFO)", "a character device", "a block device", "a folder", "a socket" or "a special
// file".
std::string_view file_kind_text(mode_t mode);

// Throws FileError(operation, path, 0, ": it is <what it is>, not a plain file") when
// something other than a plain file stands under the name (a link is looked at, not
// followed); nothing when it is a plain file or nothing is there.
void refuse_all_but_plain_file(const std::filesystem::path& path, std::string_view operation);

}  // namespace ostrel

// Opening the input files that the programs read. An input must be a plain file: a
// device such as /dev/zero, or a pipe, would be read without end or wait for a writer
// that never comes, so it is refused with "cannot read '<name>': it is not a regular
// file". A file that becomes shorter while it is read is a read error, not a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/file_error.h"

namespace ostrel {

// Opens a plain file for reading and returns its descriptor (the caller closes it).
// Opening never waits, not even on a pipe. Throws FileError.
int open_regular_input(const std::filesystem::path& path);

// Returns the whole content of a plain file. Throws FileError, also when the file
// ends before the size it had when opened.
std::string read_regular_file(const std::filesystem::path& path);

// The one rule for a UTF-8 byte-order mark, however a text file is read (the text-line
// reader follows it too): one at the start of the file is no part of its text. Returns the
// text without it.
std::string_view without_byte_order_mark(std::string_view text);

// Returns the whole text of a plain file, without a leading byte-order mark. Throws
// FileError as read_regular_file.
std::string read_text_file(const std::filesystem::path& path);

// Returns the whole content of a plain file that holds at most `most_bytes` bytes: one
// that holds more is refused unread, however large, with FileError "cannot read '<name>':
// it holds <size> bytes, more than <what> ever holds (<most_bytes> at most)" (`what`
// names such a file: "a run record"). Throws FileError as read_regular_file otherwise.
std::string read_bounded_file(const std::filesystem::path& path, std::uint64_t most_bytes,
                              std::string_view what);

// The first and the last whole lines of a text file, each within a bound.
struct FileEnds {
  std::string head;  // the whole file, or its first whole lines
  std::string tail;  // its last whole lines; empty when `head` holds the whole file
};

// Returns the ends of a plain file of any size: a file of at most 2 * `most_bytes` bytes
// whole in `head`; a larger one as its first and last `most_bytes` bytes at most, each
// without the line that the bound cuts (lines end at LF or CR). Only these bytes are read
// or held, however large the file. Throws FileError, also when the file becomes shorter
// while it is read.
FileEnds read_file_ends(const std::filesystem::path& path, std::uint64_t most_bytes);

// Returns whether two plain files hold the same bytes, read a block at a time (files of
// any size); false when either cannot be read.
bool same_content(const std::filesystem::path& first, const std::filesystem::path& second);

// Returns the lines of a text held in memory, as read_lines splits them.
std::vector<std::string> split_lines(std::string_view text);

// Returns the lines of a plain text file of at most `most_bytes` bytes, as read_lines
// splits them; a larger file is refused as read_bounded_file refuses it.
std::vector<std::string> read_bounded_lines(const std::filesystem::path& path,
                                            std::uint64_t most_bytes, std::string_view what);

// Returns the lines of a plain text file, split at each LF, a CR before it dropped (the
// lines std::getline gives; a last line without LF is a line, an empty file has none), a
// leading byte-order mark left out. Throws FileError.
std::vector<std::string> read_lines(const std::filesystem::path& path);

}  // namespace ostrel

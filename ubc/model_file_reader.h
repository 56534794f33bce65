// Reading the values of a UBC model file in text, any number of values a line, in blocks of
// a few megabytes, so that a model of tens of millions of cells needs little more memory
// than its values (4 bytes a cell).
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace ostrel::ubc {

// Reads as many values as the span holds from the regular file at `path`, as one
// free-format read (fortio/list_reader.h). Throws FileError when the file cannot be opened,
// is not a regular file or cannot be read, and fortio::ReadError when it holds too few
// values, one that is not a finite real number ("inf", "nan" and 1e39 are refused; a
// null value such as -1e32 is a number), or more values than the span holds (a model of
// another mesh): a file that shrinks while it is read is a read error, never a crash.
void read_model_values(const std::filesystem::path& path, std::span<float> values);

// Returns how many values the model file holds, read as read_model_values reads them: to
// its end, or to the first text that is no finite real number. For the message of a file
// whose count read_model_values refused. Throws FileError as read_model_values does.
std::size_t count_model_values(const std::filesystem::path& path);

}  // namespace ostrel::ubc

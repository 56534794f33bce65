// Pieces shared by the mesh reader's forms: the error that ends a read with its message,
// the token stream over lines, and the checks on counts read from a file. Internal to
// kestrel/files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"
#include "kestrel/files/file_common.h"
#include "kestrel/files/inversion_mesh.h"

namespace ostrel::kestrel::mesh_reading {

inline constexpr std::string_view invalid_cell_count =
    "The number of cells in the mesh file is invalid";
inline constexpr std::string_view invalid_format = "The format of the mesh file is invalid";
inline constexpr std::string_view read_failed = "An error occurred while reading the mesh file";

// Ends a mesh read; the message is shown once, by read_mesh_file.
struct read_error {
  std::string message;
};

// Throws the reader's general failure, with the reason on a new line.
[[noreturn]] inline void fail_reading(std::string_view reason) {
  throw read_error{std::string(read_failed) + " : \n" + std::string(reason)};
}

// Tokens taken across the lines of a text source.
class token_stream {
 public:
  explicit token_stream(TextFile& source) : source_(source) {}

  // Drops what is left of the current line, so that the next token starts a fresh line.
  void drop_line() { rest_.clear(); }
  // Returns true and the next token of the current line; false when the line is used up.
  bool next_on_line(std::string& token) {
    if (trim_blanks(rest_).empty()) return false;
    token = next_token(rest_);
    return true;
  }
  // Returns true and the next token, reading lines as needed (blank lines are skipped);
  // false at the end of the file.
  bool next(std::string& token) {
    while (trim_blanks(rest_).empty()) {
      if (source_.at_end()) return false;
      read_text_line(source_, rest_);
    }
    token = next_token(rest_);
    return true;
  }
  // Returns the next token as a number; a missing or non-numeric token fails the read
  // with the general message naming what was being read.
  double next_number(std::string_view what) {
    std::string token;
    if (!next(token)) fail_reading("the file ends inside the " + std::string(what));
    const auto value = parse_number(token);
    if (!value)
      fail_reading("the " + std::string(what) + " holds '" + token + "', which is not a number");
    return *value;
  }
  // Replaces the current line.
  void set_line(std::string line) { rest_ = std::move(line); }
  TextFile& source() { return source_; }

 private:
  TextFile& source_;
  std::string rest_;
};

// Returns true and the value when the whole text (blanks aside) is one number.
inline bool read_number(std::string_view text, double& value) {
  const auto number = parse_number(text);
  if (number) value = *number;
  return number.has_value();
}

// Returns the value as a cell count: a whole number from 1 up; -1 for anything else.
inline std::int64_t count_of(double value) {
  if (!(value >= 1 && value <= 2147483647.0) ||
      value != static_cast<double>(static_cast<std::int64_t>(value)))
    return -1;
  return static_cast<std::int64_t>(value);
}

// A mesh axis of more cells than this is refused: far beyond any inversion mesh, and it
// keeps a mistyped count or run from exhausting memory.
inline constexpr std::int64_t max_axis_cells = 1000000;

// Checks the cell counts: each from 1 to max_axis_cells, and the cell total within a
// 32-bit index.
inline void check_counts(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  constexpr std::int64_t max_cells = 2147483647;
  const auto in_range = [](std::int64_t n) { return n >= 1 && n <= max_axis_cells; };
  if (!in_range(nx) || !in_range(ny) || !in_range(nz) || nx * ny > max_cells / nz)
    throw read_error{std::string(invalid_cell_count)};
}

// Checks that the rest of the file can hold the given number of values of at least
// bytes_each bytes (the last may lack its separator), before anything is sized for them.
inline void check_room_for(TextFile& source, std::uintmax_t values, std::uintmax_t bytes_each,
                           std::string_view what) {
  const std::uintmax_t left =
      source.size() > source.position() ? source.size() - source.position() : 0;
  if (values > left / bytes_each + 1)
    fail_reading("the file is too short for the " + std::string(what));
}

// Reads the layered mesh of an inversion file, from the line after its counts.
void read_layered_mesh(token_stream& tokens, inversion_mesh& mesh);

}  // namespace ostrel::kestrel::mesh_reading

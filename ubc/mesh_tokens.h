// The setup program's way of taking a mesh file apart: tokens across the lines of its text
// reader (blanks, tabs, commas, semicolons and apostrophes between them), the checks on the
// counts a file gives before anything is sized for them, and the messages that end a read.
// Shared by its reading of the UBC mesh file (ubc/setup_mesh_reader.h) and of the other mesh
// forms it takes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "fileio/text_file.h"

namespace ostrel::ubc {

inline constexpr std::string_view invalid_cell_count =
    "The number of cells in the mesh file is invalid";
inline constexpr std::string_view invalid_format = "The format of the mesh file is invalid";
inline constexpr std::string_view read_failed = "An error occurred while reading the mesh file";

// A mesh axis of more cells than this is refused: far beyond any inversion mesh, and it
// keeps a mistyped count or run from exhausting memory.
inline constexpr std::int64_t max_axis_cells = 1000000;

// Tokens taken across the lines of a text source, and the failures of its reading: each
// a Failure whose text is the message the user reads, with the file beside it.
class MeshTokens {
 public:
  MeshTokens(TextFile& source, std::filesystem::path file)
      : source_(source), file_(std::move(file)) {}

  // Throws a failure with the message.
  [[noreturn]] void fail(std::string message) const { throw Failure(std::move(message), file_); }
  // Throws the reader's general failure, with the reason on a new line.
  [[noreturn]] void fail_reading(std::string_view reason) const;
  // Checks the cell counts: each from 1 to max_axis_cells, and the cell total within a
  // 32-bit index; fails with invalid_cell_count.
  void check_counts(std::int64_t nx, std::int64_t ny, std::int64_t nz) const;
  // Checks that the rest of the file can hold the given number of values of at least
  // bytes_each bytes (the last may lack its separator), before anything is sized for them.
  void check_room_for(std::uintmax_t values, std::uintmax_t bytes_each,
                      std::string_view what) const;

  // Drops what is left of the current line, so that the next token starts a fresh line.
  void drop_line() { rest_.clear(); }
  // Returns true and the next token of the current line; false when the line is used up.
  bool next_on_line(std::string& token);
  // Returns true and the next token, reading lines as needed (blank lines are skipped);
  // false at the end of the file.
  bool next(std::string& token);
  // Returns the next token as a number; a missing or non-numeric token fails the read
  // with the general message naming what was being read.
  double next_number(std::string_view what);
  // Replaces the current line.
  void set_line(std::string line) { rest_ = std::move(line); }
  TextFile& source() { return source_; }

 private:
  TextFile& source_;
  std::filesystem::path file_;
  std::string rest_;
};

// Returns the next line of the text reader whole, the pieces it cuts a long line into
// joined again: a width list stands on one line, however many entries it has.
std::string read_whole_text_line(TextFile& source);

// Returns the message of a cell width that is not positive: "Bad x cell 3 0.00".
std::string bad_cell_message(char axis, long long cell, double width);

// Returns true and the value when the whole text (blanks aside) is one number.
bool read_number(std::string_view text, double& value);

// Returns the value as a cell count: a whole number from 1 up; -1 for anything else.
std::int64_t count_of(double value);
// Returns the count that the whole token holds, as count_of; -1 for a token that is no number.
std::int64_t count_from_token(std::string_view token);

}  // namespace ostrel::ubc

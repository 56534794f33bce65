/*
 * Splits a mesh file's text into tokens for the setup program and checks the counts it gives.
 * MeshTokens keeps the unread part of the current line in rest_. next_on_line stays within that
 * line, while next and next_number pull further lines from the shared TextFile as needed. The free
 * functions join lines that the text reader has cut, turn tokens into counts and build messages.
 * Each failure throws a Failure that names the file.
 */
#include "ubc/mesh_tokens.h"

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"

namespace ostrel::ubc {

void MeshTokens::fail_reading(std::string_view reason) const {
  // The general message, then a separator, then the reason on a line of its own.
  fail(std::string(read_failed) + " : \n" + std::string(reason));
}

bool MeshTokens::next_on_line(std::string& token) {
  if (trim_blanks(rest_).empty()) return false;
  token = next_token(rest_);
  return true;
}

bool MeshTokens::next(std::string& token) {
  // Skips blank lines; the end of the file counts only once the current line is used up.
  while (trim_blanks(rest_).empty()) {
    if (source_.at_end()) return false;
    read_text_line(source_, rest_);
  }
  token = next_token(rest_);
  return true;
}

double MeshTokens::next_number(std::string_view what) {
  std::string token;
  if (!next(token)) fail_reading("the file ends inside the " + std::string(what));
  const auto value = parse_number(token);
  if (!value)
    fail_reading("the " + std::string(what) + " holds '" + token + "', which is not a number");
  return *value;
}

namespace {

// True when the byte before the reading position ends a line: the text reader stopped
// there, not at its longest line.
bool after_line_end(TextFile& source) {
  // At the start of the file there is no previous byte; otherwise unget and get step back over the
  // previous byte and read it again.
  if (source.position() == 0) return true;
  source.unget();
  const int previous = source.get();
  return previous == '\n' || previous == '\r';
}

}  // namespace

std::string read_whole_text_line(TextFile& source) {
  std::string line = read_text_line(source);
  std::string piece = line;
  // A piece as long as the reader's longest line, with no line end after it, was cut short, so the
  // next piece continues the same line.
  while (piece.size() >= kLongestTextLine && !after_line_end(source) && !source.at_end()) {
    piece = read_text_line(source);
    line += piece;
  }
  return line;
}

std::string bad_cell_message(char axis, long long cell, double width) {
  return std::string("Bad ") + axis + " cell " + integer_text(cell) + " " +
         format_number(width, "0.00");
}

bool read_number(std::string_view text, double& value) {
  const auto number = parse_number(text);
  if (number) value = *number;
  return number.has_value();
}

std::int64_t count_of(double value) {
  // The negated test also refuses NaN, and the upper bound keeps the cast to int64 defined. 3.0
  // gives 3, while 2.5, 0 and -1 give -1.
  if (!(value >= 1 && value <= 2147483647.0) ||
      value != static_cast<double>(static_cast<std::int64_t>(value)))
    return -1;
  return static_cast<std::int64_t>(value);
}

std::int64_t count_from_token(std::string_view token) {
  double value = 0;
  return read_number(token, value) ? count_of(value) : -1;
}

void MeshTokens::check_counts(std::int64_t nx, std::int64_t ny, std::int64_t nz) const {
  constexpr std::int64_t max_cells = 2147483647;
  const auto in_range = [](std::int64_t n) { return n >= 1 && n <= max_axis_cells; };
  // Dividing instead of multiplying all three avoids overflow. With nx = ny = 1000 and nz = 3000,
  // nx * ny = 1000000 exceeds 2147483647 / 3000 = 715827, so the counts are refused. Each axis is
  // at most 1e6, so nx * ny fits in 64 bits.
  if (!in_range(nx) || !in_range(ny) || !in_range(nz) || nx * ny > max_cells / nz)
    fail(std::string(invalid_cell_count));
}

void MeshTokens::check_room_for(std::uintmax_t values, std::uintmax_t bytes_each,
                                std::string_view what) const {
  // Zero when the position stands at or past the size, so the unsigned subtraction cannot wrap
  // around.
  const std::uintmax_t left =
      source_.size() > source_.position() ? source_.size() - source_.position() : 0;
  // The +1 admits a last value without its separator: 10 bytes left at 2 bytes each admit up to 6
  // values.
  if (values > left / bytes_each + 1)
    fail_reading("the file is too short for the " + std::string(what));
}

}  // namespace ostrel::ubc

// The pieces the two definition file readers share: a line's values taken one at a time,
// the two sections at the end of a file, and the two readers themselves. Internal to the
// definition files.
#pragma once

#include <cstdint>
#include <string>

#include "common/text_file.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "kestrel/setup/definition_file_reader.h"
#include "kestrel/setup/definition_values.h"

namespace ostrel::kestrel::detail {

// A file the reader refuses; what() is the whole message to show.
class definition_file_rejected : public definition_read_error {
 public:
  using definition_read_error::definition_read_error;
};

// The user gave up locating a data file: reading stops without a further message.
class definition_file_given_up : public definition_read_error {
 public:
  definition_file_given_up() : definition_read_error("given up") {}
};

// The values of one line, taken from the front one at a time; a value missing at the end
// of the line reads as 0.
class value_list {
 public:
  explicit value_list(std::string text) : text_(std::move(text)) {}

  // Returns true when no text is left.
  bool empty() const { return trim_blanks(text_).empty(); }
  std::string token() { return next_token(text_); }
  int32_t whole() { return whole_value(token()); }
  float single() { return single_value(token()); }
  double real() { return leading_value(token()); }
  // The value when text is left, else the fallback.
  int32_t whole_or(int32_t fallback) { return empty() ? fallback : whole(); }
  float single_or(float fallback) { return empty() ? fallback : single(); }
  // Returns what is left, trimmed.
  std::string rest() const { return std::string(trim_blanks(text_)); }

 private:
  std::string text_;
};

// The section headings. Only what lies above the comments line is read as settings.
inline constexpr std::string_view transform_heading = "[Coordinate transform]";
inline constexpr std::string_view comments_heading = "[Comments]";

// Reads the point transform (groups 0 and 1) and the description from the whole file.
void read_definition_sections(TextFile& file, int group, inversion_definition& d,
                              point_transformer* transformer);

// Fills the fields of a "Version 3.0" key from the values of its line; returns false for
// a key that is not known. The older file's lines that hold the same values use it too.
bool read_key_values(std::string_view key, value_list& values, inversion_definition& d,
                     int version = 3);

// The keyed reader, from the line after the version line to the comments line.
void read_inversion_parameters(TextFile& file, int version, inversion_definition& d);

// The positional reader, from the line after the version line.
void read_inversion_parameters_V1(TextFile& file, int group, inversion_definition& d,
                                  const definition_file_services& services,
                                  const std::string& definition_file);

}  // namespace ostrel::kestrel::detail

// The keyed lines of a definition file ("Version 3.0"): "Key: values", one key per group
// of fields. The values of a line are taken from the front one at a time. The older
// positional file reads the lines that hold the same values through the same keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "fileio/text_file.h"
#include "kestrel/definition/definition_values.h"
#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel::detail {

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
  double real() { return real_value(token()); }
  // The value when text is left, else the fallback.
  int32_t whole_or(int32_t fallback) { return empty() ? fallback : whole(); }
  float single_or(float fallback) { return empty() ? fallback : single(); }
  // Returns what is left, trimmed.
  std::string rest() const { return std::string(trim_blanks(text_)); }

 private:
  std::string text_;
};

// Fills the fields of a "Version 3.0" key from the values of its line; returns false for
// a key that is not known. The older file's lines that hold the same values use it too.
bool read_key_values(std::string_view key, value_list& values, inversion_definition& d,
                     int version = 3);

// The keyed reader, from the line after the version line to the comments line.
void read_inversion_parameters(TextFile& file, int version, inversion_definition& d);

}  // namespace ostrel::kestrel::detail

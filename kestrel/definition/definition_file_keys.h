// The keyed lines of a definition file ("Version 3.0"): "Key: values", read through the
// table of definition fields (definition_field_table.h). The values of a line are taken
// from the front one at a time, as the older positional file takes the values of its lines.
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

// The keyed reader, from the line after the version line to the comments line.
void read_inversion_parameters(TextFile& file, int version, inversion_definition& d);

}  // namespace ostrel::kestrel::detail

// Free-format (list-directed) writing: each value in a general fixed-or-exponent form,
// separated by blanks, every line beginning with one blank. Reals are written as the
// shortest text that reads back to the same value, always with a decimal point
// ("100.0", "-1.0", "0.0123", "1.5E+09"), so any free-format reader takes them back.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ostrel::fortio {

// Appends the general form of a real, without a separator.
void put_general(std::string& line, float value);
void put_general(std::string& line, double value);

// One free-format write: FreeRecord().text(" x mesh range : ").number(x1).number(x2).
// The record begins with a blank; a number is preceded by a blank unless the record
// already ends in one. With a line width, a number that would pass it starts a new line
// (the record then holds several lines, separated by LF).
class FreeRecord {
 public:
  explicit FreeRecord(std::size_t line_width = 0) : line_width_(line_width) {}
  FreeRecord& text(std::string_view text);
  FreeRecord& number(float value);
  FreeRecord& number(double value);
  FreeRecord& number(long long value);
  FreeRecord& number(int value) { return number(static_cast<long long>(value)); }
  FreeRecord& numbers(std::span<const float> values);
  // Returns the record without a final line end.
  const std::string& str() const { return text_; }

 private:
  void put_item(std::string_view item);

  std::string text_ = " ";
  std::size_t line_start_ = 0;
  std::size_t line_width_;
};

}  // namespace ostrel::fortio

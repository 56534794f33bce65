/*
 * Formats and reads degrees, minutes and seconds texts. Formatting rounds the angle to a whole
 * count of thousandths of a second (whole seconds for forms 2 and above) and splits it by integer
 * division, so a rounding carry moves into minutes and degrees. Reading goes through
 * read_degrees_text, which splits off a trailing letter and up to three blank-separated numbers;
 * parse and check then apply the sign and the ranges.
 */
#include "common/degrees_text.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"

namespace ostrel {
namespace {

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A degrees text taken apart.
struct DegreesText {
  bool readable = false;
  bool minus = false;  // the number part begins with "-"
  char letter = 0;     // the hemisphere letter, upper case, or 0
  double degrees = 0, minutes = 0, seconds = 0;
};

DegreesText read_degrees_text(std::string_view text) {
  DegreesText result;
  std::string number = upper_case(trim_blanks(text));
  if (number.empty()) return result;
  // Any last character that is not a digit is taken as the hemisphere letter; that character alone
  // is unreadable.
  if (const char last = number.back(); last < '0' || last > '9') {
    if (number.size() == 1) return result;
    result.letter = last;
    number.pop_back();
  }
  // The sign is kept apart because only the degrees field carries it; parse adds minutes and
  // seconds to the magnitude of the degrees.
  result.minus = !trim_blanks(number).empty() && trim_blanks(number).front() == '-';
  const auto fields = split_fields(number, ' ', 0);
  double* values[] = {&result.degrees, &result.minutes, &result.seconds};
  // Fields past the third are ignored; missing ones stay 0.
  for (std::size_t i = 0; i < fields.size() && i < 3; ++i) {
    const auto value = parse_number(fields[i]);
    if (!value) return result;
    *values[i] = *value;
  }
  result.readable = true;
  return result;
}

bool southern_or_western(char letter, int mode) {
  return (mode == 1 && letter == 'W') || (mode == -1 && letter == 'S');
}

}  // namespace

std::string format_degrees_minutes_seconds(double degrees, int mode) {
  const int form = std::abs(mode);
  const double scale = form < 2 ? 1000.0 : 1.0;
  const double count = std::nearbyint(std::fabs(degrees) * 3600.0 * scale);
  // The negated test also refuses NaN; 9e15 keeps the count below 2^53, where a double still holds
  // every whole number, before the cast.
  if (!(count < 9.0e15)) return " ";
  const auto c = static_cast<long long>(count);
  const auto unit = static_cast<long long>(scale);
  // Example: 32.5 degrees in form 1 gives a count of 117000000, so seconds 0, minutes 1950 % 60 =
  // 30 and degrees 32.
  const double seconds = static_cast<double>(c % (60 * unit)) / scale;
  const long long minutes = (c / 60 / unit) % 60;
  const long long whole_degrees = c / 3600 / unit;

  std::string text = padded(format_number(static_cast<double>(whole_degrees), "###0"), 4) + " " +
                     padded(format_number(static_cast<double>(minutes), "#0"), 2);
  switch (form) {
    case 0:
    case 1:
      text += " " + padded(format_number(seconds, "#0.000"), 6);
      break;
    case 2:
      text += " " + padded(format_number(seconds, "#0"), 2);
      break;
    case 3:
      text += "'" + padded(format_number(seconds, "#0"), 2) + "\"";
      break;
    case 4:
      text += " " + padded(format_number(seconds, "#0.0000"), 7);
      break;
    case 5:
      text += " " + padded(format_number(seconds, "#0.00000"), 8);
      break;
    default:
      break;
  }
  if (mode < 0) {
    text += degrees < 0 ? "S" : "N";
  } else if (mode > 0) {
    text += degrees < 0 ? "W" : "E";
  } else if (degrees < 0) {
    const auto blank = text.find_first_not_of(' ');
    if (blank != std::string::npos && blank > 0)
      text[blank - 1] = '-';
    else
      text.insert(0, "-");
  }
  return text;
}

double parse_degrees_text(std::string_view text, int mode) {
  const DegreesText d = read_degrees_text(text);
  if (!d.readable) return kUnreadableDegrees;
  const double value = std::fabs(d.degrees) + (d.minutes + d.seconds / 60.0) / 60.0;
  return d.minus || southern_or_western(d.letter, mode) ? -value : value;
}

int check_degrees_text(std::string_view text, int mode) {
  const DegreesText d = read_degrees_text(text);
  if (!d.readable) return -1;
  if (d.letter != 0) {
    const bool fits = (mode == 1 && (d.letter == 'E' || d.letter == 'W')) ||
                      (mode == -1 && (d.letter == 'S' || d.letter == 'N'));
    if (!fits) return -1;
  }
  const bool valid = d.degrees >= -180 && d.degrees <= 180 && d.minutes >= 0 && d.minutes <= 59 &&
                     d.seconds >= 0 && d.seconds <= 60;
  return valid ? 0 : -1;
}

}  // namespace ostrel

#include "common/number_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace ostrel {
namespace {

// Wide enough for the fixed form of the largest double with the most decimals we allow.
constexpr int kMaxDecimals = 60;
using NumberBuffer = std::array<char, 400 + kMaxDecimals>;

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

// A number split into its decimal digits "d.ddd" and its power of ten.
struct Scientific {
  std::string digits;  // no point, first digit not 0 unless the value is 0
  int exponent = 0;
};

template <class Real>
Scientific scientific_digits(Real magnitude, int significant) {
  NumberBuffer buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific, significant - 1);
  Scientific result;
  if (error != std::errc{}) return result;
  const char* p = buffer.data();
  for (; p < end && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') result.digits.push_back(*p);
  }
  if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, result.exponent);
  return result;
}

std::string exponent_text(int exponent, bool always_sign, std::size_t least_digits) {
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < least_digits) digits.insert(0, least_digits - digits.size(), '0');
  if (exponent < 0) return "-" + digits;
  return always_sign ? "+" + digits : digits;
}

template <class Real>
std::string general_form(Real value, int significant) {
  if (!std::isfinite(value)) return non_finite_text(value);
  if (value == 0) return "0";
  Scientific s = scientific_digits(std::fabs(value), significant);
  while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
  std::string text = value < 0 ? "-" : "";
  const int e = s.exponent;
  if (e < -4 || e >= significant) {
    text += s.digits[0];
    if (s.digits.size() > 1) text += "." + s.digits.substr(1);
    return text + "E" + exponent_text(e, true, 2);
  }
  if (e < 0) return text + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + s.digits;
  const auto whole = static_cast<std::size_t>(e) + 1;
  if (s.digits.size() <= whole) return text + s.digits + std::string(whole - s.digits.size(), '0');
  return text + s.digits.substr(0, whole) + "." + s.digits.substr(whole);
}

// One section of a pattern, taken apart into the items it is written from.
enum class Item { literal, integer_digit, point, fraction_digit, exponent_mark, exponent_digit };

struct PatternItem {
  Item kind;
  char c;         // the literal, the placeholder ("0" or "#") or the exponent letter
  char sign = 0;  // for the exponent mark: '+' or '-'
};

struct Section {
  std::vector<PatternItem> items;
  int integer_places = 0;
  int fraction_places = 0;
  bool exponent = false;
  std::size_t exponent_zeros = 0;
};

Section parse_section(std::string_view text) {
  Section s;
  bool seen_point = false, seen_digit = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) s.items.push_back({Item::literal, text[i]});
    } else if (c == '\\' && i + 1 < text.size()) {
      s.items.push_back({Item::literal, text[++i]});
    } else if (c == '0' || c == '#') {
      seen_digit = true;
      if (s.exponent) {
        s.items.push_back({Item::exponent_digit, c});
        if (c == '0') ++s.exponent_zeros;
      } else if (seen_point) {
        s.items.push_back({Item::fraction_digit, c});
        ++s.fraction_places;
      } else {
        s.items.push_back({Item::integer_digit, c});
        ++s.integer_places;
      }
    } else if (c == '.' && !seen_point && !s.exponent) {
      seen_point = true;
      s.items.push_back({Item::point, c});
    } else if ((c == 'E' || c == 'e') && seen_digit && !s.exponent && i + 1 < text.size() &&
               (text[i + 1] == '+' || text[i + 1] == '-')) {
      s.exponent = true;
      s.items.push_back({Item::exponent_mark, c, text[++i]});
    } else {
      s.items.push_back({Item::literal, c});
    }
  }
  if (s.fraction_places > kMaxDecimals) s.fraction_places = kMaxDecimals;
  return s;
}

std::vector<std::string_view> split_sections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '"')
      quoted = !quoted;
    else if (pattern[i] == '\\' && !quoted)
      ++i;
    else if (pattern[i] == ';' && !quoted) {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

// The digits to write: integer digits without leading zeros, exactly fraction_places
// fraction digits, and the exponent in exponent form.
struct Digits {
  std::string integer;
  std::string fraction;
  int exponent = 0;
};

Digits fixed_digits(double magnitude, int decimals) {
  NumberBuffer buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::fixed, decimals);
  Digits d;
  if (error != std::errc{}) return d;
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const auto point = text.find('.');
  d.integer = std::string(text.substr(0, point));
  if (point != std::string_view::npos) d.fraction = std::string(text.substr(point + 1));
  if (d.integer == "0") d.integer.clear();
  return d;
}

Digits exponent_digits(double magnitude, const Section& s) {
  Digits d;
  const int whole =
      s.integer_places > 0 || s.fraction_places == 0 ? std::max(s.integer_places, 1) : 0;
  if (magnitude == 0) {
    d.fraction.assign(static_cast<std::size_t>(s.fraction_places), '0');
    return d;
  }
  const Scientific sci = scientific_digits(magnitude, whole + s.fraction_places);
  if (sci.digits.empty()) return d;
  d.integer = sci.digits.substr(0, static_cast<std::size_t>(whole));
  d.fraction = sci.digits.substr(static_cast<std::size_t>(whole));
  d.exponent = sci.exponent - whole + 1;
  return d;
}

bool all_zero(const Digits& d) {
  return d.integer.find_first_not_of('0') == std::string::npos &&
         d.fraction.find_first_not_of('0') == std::string::npos;
}

std::string write_section(const Section& s, const Digits& d, bool minus) {
  std::string out;
  auto put_sign = [&] {
    if (minus) out += '-';
    minus = false;
  };
  const int lead = s.integer_places - static_cast<int>(d.integer.size());
  std::size_t keep = static_cast<std::size_t>(s.fraction_places);
  {
    std::vector<char> places;
    for (const auto& item : s.items)
      if (item.kind == Item::fraction_digit) places.push_back(item.c);
    while (keep > 0 && places[keep - 1] == '#' && d.fraction[keep - 1] == '0') --keep;
  }
  int integer_index = 0;
  std::size_t fraction_index = 0;
  bool zero_forced = false, integer_written = false, exponent_written = false;
  for (const auto& item : s.items) {
    switch (item.kind) {
      case Item::literal:
        out += item.c;
        break;
      case Item::integer_digit: {
        put_sign();
        const int p = integer_index++;
        if (p == 0 && lead < 0) out += d.integer.substr(0, static_cast<std::size_t>(-lead));
        if (p - lead >= 0) {
          out += d.integer[static_cast<std::size_t>(p - lead)];
        } else if (item.c == '0' || zero_forced) {
          out += '0';
          zero_forced = true;
        }
        integer_written = true;
        break;
      }
      case Item::point:
        put_sign();
        if (!integer_written) out += d.integer;
        integer_written = true;
        out += '.';
        break;
      case Item::fraction_digit:
        put_sign();
        if (!integer_written) out += d.integer;
        integer_written = true;
        if (fraction_index < keep) out += d.fraction[fraction_index];
        ++fraction_index;
        break;
      case Item::exponent_mark:
        out += item.c;
        if (d.exponent < 0)
          out += '-';
        else if (item.sign == '+')
          out += '+';
        break;
      case Item::exponent_digit:
        if (!exponent_written) {
          out += exponent_text(std::abs(d.exponent), false,
                               std::max<std::size_t>(s.exponent_zeros, 1));
          exponent_written = true;
        }
        break;
    }
  }
  if (s.exponent && !exponent_written) out += std::to_string(std::abs(d.exponent));
  if (minus) out.insert(0, "-");
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Returns the length of the number at the start of the text (optional sign, digits with an
// optional point, optional exponent), or 0 when no digit is found.
std::size_t number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

std::optional<double> read_double(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string format_number(double value, std::string_view pattern) {
  if (!std::isfinite(value)) return non_finite_text(value);
  if (pattern.empty()) return general_text(value);
  const auto sections = split_sections(pattern);
  std::string_view chosen = sections[0];
  bool minus = value < 0;
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    chosen = sections[1];
    minus = false;
  } else if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    chosen = sections[2];
  }
  const Section section = parse_section(chosen);
  const double magnitude = std::fabs(value);
  const Digits digits = section.exponent ? exponent_digits(magnitude, section)
                                         : fixed_digits(magnitude, section.fraction_places);
  if (minus && all_zero(digits)) minus = false;
  return write_section(section, digits, minus);
}

std::string general_text(double value) { return general_form(value, 15); }
std::string general_text(float value) { return general_form(value, 7); }

std::string signed_general_text(double value) {
  return (value < 0 ? "" : " ") + general_text(value);
}
std::string signed_general_text(float value) {
  return (value < 0 ? "" : " ") + general_text(value);
}

std::string round_trip_text(double value) {
  NumberBuffer buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc{}) return general_text(value);
  return std::string(buffer.data(), end);
}

std::string integer_text(long long value) {
  std::array<char, 24> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

std::optional<double> parse_number(std::string_view text) {
  text = trim_space(text);
  if (text.empty() || number_length(text) != text.size()) return std::nullopt;
  return read_double(text);
}

bool is_numeric(std::string_view text) { return parse_number(text).has_value(); }

std::optional<long long> parse_integer(std::string_view text) {
  text = trim_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

double leading_value(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  const std::size_t length = number_length(text);
  if (length == 0) return 0;
  return read_double(text.substr(0, length)).value_or(0);
}

}  // namespace ostrel

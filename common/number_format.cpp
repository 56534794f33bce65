/*
 * Formats doubles either in a general form of 15 significant digits (7 for float) or through a
 * pattern. A pattern has up to three ";"-separated sections, for positive, negative and zero
 * values, built from "0" and "#" placeholders, a point, literals and an "E+" or "E-" exponent.
 * format_number splits the pattern and parses the chosen section into items. It takes fixed digits
 * from numtext, or rounded significant digits for exponent form, and write_section lays them out.
 * write_exponent_form writes a fixed exponent form into a caller's buffer, using leading_digits
 * with a text route as fallback. The parse functions accept a whole number text, an integer, or a
 * number's leading part.
 */
#include "common/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "numtext/leading_digits.h"
#include "numtext/shown_decimals.h"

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
  // from_chars takes no leading "+", so it is skipped; a "-" is kept and read.
  if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, result.exponent);
  return result;
}

// For example (5, true, 2) gives "+05" and (-12, false, 2) gives "-12".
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
  // Exponent form is used when e is below -4 or at least the significant count: 0.0001 stays
  // "0.0001", 0.00001 gives "1E-05", and 1e15 gives "1E+15".
  if (e < -4 || e >= significant) {
    text += s.digits[0];
    if (s.digits.size() > 1) text += "." + s.digits.substr(1);
    return text + "E" + exponent_text(e, true, 2);
  }
  // For example 0.00123 has e = -3, so it is written as "0.", then two zeros, then "123".
  if (e < 0) return text + "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + s.digits;
  const auto whole = static_cast<std::size_t>(e) + 1;
  // For example 1200 has digits "12" and whole 4, so it is padded to "1200"; 12.5 has "125" and
  // whole 2, so it is split to "12.5".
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

// The three counts give the placeholders of each part: "0" and "#" for the integer and fraction,
// only "0" for the exponent. write_section and the digit routines size their output by them.
struct Section {
  std::vector<PatternItem> items;
  int integer_places = 0;
  int fraction_places = 0;
  bool exponent = false;
  std::size_t exponent_zeros = 0;
};

// Quoted runs and backslash-escaped characters become literals. Each "0" or "#" counts toward the
// integer, fraction or exponent part, depending on whether a point or exponent mark came before
// it. "E" or "e" marks the exponent only after a placeholder and before a sign, and only the first
// point counts; anything else stays literal. For example "0.00E+00" gives 1 integer place, 2
// fraction places and 2 exponent zeros.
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

// ";" splits only outside quotes and not after a backslash. There is always at least one section:
// "0;(0)" gives "0" and "(0)".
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

// Patterns round as the user sees the number: its decimal text of 15 significant digits,
// rounded on with halves away from zero. So 2.5 with "0" gives "3" and 1.005 (stored as
// 1.00499999999999989...) with "0.00" gives "1.01", as a geophysicist reading the values
// expects; the exact binary value would give "2" and "1.00". The fixed patterns take their
// digits from numtext's write_shown_decimals, which every fixed field of the files uses.
constexpr int kPatternDigits = 15;

// Returns the digits cut to their first `keep` (which may be 0 or less), rounded with halves
// away from zero; a carry out of the first digit raises the exponent.
Scientific round_half_away(Scientific s, int keep) {
  if (keep >= static_cast<int>(s.digits.size())) return s;
  // A negative keep never rounds up and leaves the digits empty.
  const bool up = keep >= 0 && s.digits[static_cast<std::size_t>(keep)] >= '5';
  s.digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
  if (!up) return s;
  int i = keep - 1;
  for (; i >= 0 && s.digits[static_cast<std::size_t>(i)] == '9'; --i)
    s.digits[static_cast<std::size_t>(i)] = '0';
  if (i >= 0) {
    ++s.digits[static_cast<std::size_t>(i)];
  } else {
    // This is reached when every kept digit was 9. For example digits "996" with keep 2 become
    // "10" with the exponent raised, so 99.6 becomes 100. A keep of 0 with a first digit of 5 or
    // more gives "1".
    s.digits.insert(s.digits.begin(), '1');
    s.digits.resize(static_cast<std::size_t>(std::max(keep, 1)));
    ++s.exponent;
  }
  return s;
}

// The fixed-point digits, rounded as every fixed field of the system rounds (numtext).
Digits fixed_digits(double magnitude, int decimals) {
  Digits d;
  char text[max_shown_decimals_text];
  const char* end = write_shown_decimals(text, magnitude, std::min(decimals, max_shown_decimals));
  const char* first = text;
  const char* point = std::find(first, end, '.');
  while (first < point && *first == '0') ++first;
  d.integer.assign(first, point);
  if (point < end) d.fraction.assign(point + 1, end);
  // Pads or cuts the fraction to exactly decimals digits, which may be more than numtext writes.
  d.fraction.resize(static_cast<std::size_t>(decimals), '0');
  return d;
}

Digits exponent_digits(double magnitude, const Section& s) {
  Digits d;
  // whole is the count of digits before the point: the integer places, at least 1, or 0 for a
  // pattern with only fraction places.
  const int whole =
      s.integer_places > 0 || s.fraction_places == 0 ? std::max(s.integer_places, 1) : 0;
  if (magnitude == 0) {
    d.fraction.assign(static_cast<std::size_t>(s.fraction_places), '0');
    return d;
  }
  const int wanted = whole + s.fraction_places;
  Scientific sci = round_half_away(scientific_digits(magnitude, kPatternDigits), wanted);
  if (sci.digits.empty()) return d;
  // Places beyond the 15 significant digits are filled with zeros.
  if (static_cast<int>(sci.digits.size()) < wanted)
    sci.digits.append(static_cast<std::size_t>(wanted) - sci.digits.size(), '0');
  d.integer = sci.digits.substr(0, static_cast<std::size_t>(whole));
  d.fraction = sci.digits.substr(static_cast<std::size_t>(whole));
  // For example 12345 with "00.0E+0" has whole 2 and wanted 3, giving digits "123" at exponent 4,
  // so "12", "3" and exponent 3 (12.3E+3). With ".00E+0" it gives "", "12" and exponent 5.
  d.exponent = sci.exponent - whole + 1;
  return d;
}

bool all_zero(const Digits& d) {
  return d.integer.find_first_not_of('0') == std::string::npos &&
         d.fraction.find_first_not_of('0') == std::string::npos;
}

std::string write_section(const Section& s, const Digits& d, bool minus) {
  std::string out;
  // The minus goes just before the first digit or point, after any leading literals, so -5 with
  // "$0" gives "$-5". With no such item, it is put in front at the end.
  auto put_sign = [&] {
    if (minus) out += '-';
    minus = false;
  };
  // lead is the count of placeholders beyond the integer digits. Below 0, the first placeholder
  // writes the surplus digits at once: 12345 with "0.0" writes "1234" and then "5".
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
        // With no integer placeholder, the point writes the whole integer part first, so 12.5 with
        // ".00" gives "12.50".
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
        // The exponent's minus is always written; a "+" mark adds a sign only to a non-negative
        // exponent.
        if (d.exponent < 0)
          out += '-';
        else if (item.sign == '+')
          out += '+';
        break;
      case Item::exponent_digit:
        // All exponent placeholders together write the exponent once, padded to the count of "0"
        // placeholders with at least one digit.
        if (!exponent_written) {
          out += exponent_text(std::abs(d.exponent), false,
                               std::max<std::size_t>(s.exponent_zeros, 1));
          exponent_written = true;
        }
        break;
    }
  }
  // A mark with no placeholders after it, as in "0E+", still gets its digits.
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
  // For example "12.5e3x" gives 6 and "-.5" gives 3. "1e" gives 1, since its exponent has no
  // digits, and "." gives 0.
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
  // from_chars takes no "+", so one is dropped; the whole text must then be read.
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
  // A negative value takes a non-empty second section, which then writes no minus itself, so -3
  // with "0;(0)" gives "(3)". A non-empty third section serves 0, and an empty section falls back
  // to the first.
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
  // A value that rounds to all zeros loses its minus, so -0.004 with "0.00" gives "0.00".
  if (minus && all_zero(digits)) minus = false;
  return write_section(section, digits, minus);
}

namespace {

// The exponent form of a value that is neither 0 nor beyond the finite, the exact way.
void append_exponent_form_exact(std::string& out, double value, int decimals) {
  // format_number writes "nan", "inf" or "-inf" before it looks at the pattern.
  if (!std::isfinite(value)) {
    const std::string zeros(static_cast<std::size_t>(decimals), '0');
    out += format_number(value, decimals > 0 ? "0." + zeros + "E+00" : "0E+00");
    return;
  }
  // The 15 significant digits, then rounded on to decimals + 1 with halves away from zero.
  // Two digits beyond those kept settle the rounding unless they sit at a tie ("500" or
  // "499" from the last kept digit on); only then are all 15 digits needed.
  const int keep = decimals + 1;
  char text[32];
  char digits[kPatternDigits];
  int count = 0, exponent = 0;
  const auto take_digits = [&](int significant) {
    const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                      std::chars_format::scientific, significant - 1);
    count = 0;
    const char* p = text;
    for (; p < result.ptr && *p != 'e'; ++p)
      if (*p != '.') digits[count++] = *p;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
  };
  // For example 1.2345 with decimals 2 has keep 3 and six digits "123450". "450" is no tie and its
  // "4" rounds down, giving "1.23E+00".
  const int first_take = std::min(keep + 3, kPatternDigits);
  take_digits(first_take);
  if (first_take < kPatternDigits) {
    const char d0 = digits[keep], d1 = digits[keep + 1], d2 = digits[keep + 2];
    if ((d0 == '5' && d1 == '0' && d2 == '0') || (d0 == '4' && d1 == '9' && d2 == '9'))
      take_digits(kPatternDigits);
  }
  // For example 9.996 with decimals 2 has digits[3] of "6", so the three 9s become 0s and the
  // carry gives "1.00E+01".
  if (digits[keep] >= '5') {
    int i = keep - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  if (value < 0) out += '-';
  out += digits[0];
  if (decimals > 0) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(decimals));
  }
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  // The exponent has at least two digits, as in "E+05".
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

}  // namespace

char* write_exponent_form(char* out, double value, int decimals) {
  // decimals is held to 0..14 so the kept digits never pass the 15 significant digits; out needs
  // room for the sign, digits, point and exponent.
  decimals = std::clamp(decimals, 0, kPatternDigits - 1);
  const int keep = decimals + 1;
  LeadingDigits lead;
  if (value == 0) {
    *out++ = '0';
    if (decimals > 0) {
      *out++ = '.';
      std::memset(out, '0', static_cast<std::size_t>(decimals));
      out += decimals;
    }
    std::memcpy(out, "E+00", 4);
    return out + 4;
  }
  // When leading_digits cannot give the kept digits, the text route is used instead.
  if (!leading_digits(std::fabs(value), keep, lead)) {
    std::string text;
    append_exponent_form_exact(text, value, decimals);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  // The 15-digit text rounds on with halves away from zero: past the margin that
  // leading_digits keeps from a half, a half or more of the last digit rounds up.
  std::uint32_t digits = lead.digits + (lead.round_up ? 1 : 0);
  int exponent = lead.exponent;
  std::uint32_t whole = 1;
  for (int i = 0; i < keep; ++i) whole *= 10;
  // A round-up of all 9s reaches 10^keep (999 + 1 = 1000 for keep 3). It becomes 100 with the
  // exponent raised.
  if (digits == whole) {
    digits = whole / 10;
    ++exponent;
  }
  if (value < 0) *out++ = '-';
  char text[8];
  write_digits(text, digits, keep);
  *out++ = text[0];
  if (decimals > 0) {
    *out++ = '.';
    std::memcpy(out, text + 1, static_cast<std::size_t>(decimals));
    out += decimals;
  }
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  return write_exponent_digits(out, std::abs(exponent));
}

// Keeps 15 significant digits for a double and 7 for a float, so 0.1f gives "0.1" rather than its
// longer exact value.
std::string general_text(double value) { return general_form(value, 15); }
std::string general_text(float value) { return general_form(value, 7); }

std::string signed_general_text(double value) {
  // A space takes the minus's place for a value not below 0: 2.5 gives " 2.5" and -2.5 gives
  // "-2.5".
  return (value < 0 ? "" : " ") + general_text(value);
}
std::string signed_general_text(float value) {
  return (value < 0 ? "" : " ") + general_text(value);
}

std::string integer_text(long long value) {
  // 24 characters hold any long long, sign included.
  std::array<char, 24> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

std::optional<double> parse_number(std::string_view text) {
  text = trim_space(text);
  // The whole trimmed text must be one number, so "1e5" is taken but "1e", "inf" and "0x10" are
  // not.
  if (text.empty() || number_length(text) != text.size()) return std::nullopt;
  return read_double(text);
}

bool is_numeric(std::string_view text) { return parse_number(text).has_value(); }

std::optional<long long> parse_integer(std::string_view text) {
  text = trim_space(text);
  // One "+" is dropped and a second is refused: " +42 " gives 42, while "++4" and "4.0" give
  // nothing. An out-of-range value fails in from_chars.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

double leading_value(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  // Reads the number at the start and ignores the rest, giving 0 when there is none: "6 beta"
  // gives 6 and "rc1" gives 0.
  const std::size_t length = number_length(text);
  if (length == 0) return 0;
  return read_double(text.substr(0, length)).value_or(0);
}

}  // namespace ostrel

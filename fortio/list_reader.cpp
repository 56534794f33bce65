/*
 * Reads list-directed values from a LineSource, one record at a time. begin_record makes the first
 * value fetch a fresh line, next_value cuts tokens and expands "r*v" repeats across as many lines
 * as needed, read_value parses each token for its type and applies the Reals rule, and end_record
 * drops the rest of the last line. Every problem ends in fail, which throws ReadError with the
 * current line number. BufferLines and StreamLines supply lines from memory or a stream;
 * read_column reads a single fixed column apart from the reader.
 */
#include "fortio/list_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "fileio/input_file.h"

namespace ostrel::fortio {
namespace {

// A slash ends a token like a blank does, so next_value meets it on its own and refuses it.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '/'; }

// How a token reads as a number of the kind asked.
enum class Parsed { number, not_a_number, too_large };

// Drops one leading "+", which std::from_chars does not take; a second sign is refused.
bool drop_plus(std::string_view& text) {
  // Refuses "+" alone and "+-1"; a lone '-' is left to from_chars.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  }
  return !text.empty();
}

// Returns whether the magnitude of a number in the form from_chars reads ("-12.5e3") is 1 or
// more: whether its first significant digit, moved by the exponent, stands before the point.
bool at_least_one(std::string_view text) {
  // For "-12.5e3" place ends at 2 and the exponent is 3, so 5 >= 1; "0.001e-400" has place -2 and
  // gives false.
  std::size_t i = text.empty() || text.front() != '-' ? 0 : 1;
  std::int64_t place = 0;  // of the first significant digit: 1 the units, 0 the tenths, ...
  bool point = false, significant = false;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.');
       ++i) {
    if (text[i] == '.') {
      point = true;
    } else if (!point) {
      significant = significant || text[i] != '0';
      if (significant) ++place;
    } else if (!significant) {
      if (text[i] != '0') significant = true;
      if (!significant) --place;
    }
  }
  if (!significant) return false;
  std::int64_t exponent = 0;
  if (i < text.size()) {  // the exponent: a letter, an optional sign, digits
    const bool negative = i + 1 < text.size() && text[i + 1] == '-';
    for (++i; i < text.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(text[i])))
        exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  return place + exponent >= 1;
}

template <typename T>
Parsed parse_real(std::string_view text, T& value) {
  if (!drop_plus(text)) return Parsed::not_a_number;
  char buffer[64];
  bool d_exponent = false;
  for (const char c : text) d_exponent = d_exponent || c == 'd' || c == 'D';
  // D tokens are copied into the buffer with each D turned into 'e'; a token of 64 or more bytes
  // is refused.
  if (d_exponent) {
    // A D exponent marks a double-precision constant; the value is the same.
    if (text.size() >= sizeof buffer) return Parsed::not_a_number;
    std::memcpy(buffer, text.data(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      if (buffer[i] == 'd' || buffer[i] == 'D') buffer[i] = 'e';
    text = std::string_view(buffer, text.size());
  }
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error == std::errc() && stop == end) return Parsed::number;
  // A number out of range is too large when it is 1 or more (too small a number is left as
  // it was: not one of the type).
  if (error == std::errc::result_out_of_range && stop == end && at_least_one(text))
    return Parsed::too_large;
  return Parsed::not_a_number;
}

Parsed parse(std::string_view text, float& value) { return parse_real(text, value); }
Parsed parse(std::string_view text, double& value) { return parse_real(text, value); }
Parsed parse(std::string_view text, std::int32_t& value) {
  if (!drop_plus(text)) return Parsed::not_a_number;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "1.5" stops at the point and is not an integer; only a fully consumed token reports out of
  // range, so "99999999999" is too large.
  if (stop != end) return Parsed::not_a_number;
  if (error == std::errc::result_out_of_range) return Parsed::too_large;
  return error == std::errc() ? Parsed::number : Parsed::not_a_number;
}

bool is_finite(float value) { return std::isfinite(value); }
bool is_finite(double value) { return std::isfinite(value); }
bool is_finite(std::int32_t) { return true; }

bool fits_32_bits(float) { return true; }
bool fits_32_bits(double value) { return std::isfinite(static_cast<float>(value)); }
bool fits_32_bits(std::int32_t) { return true; }

template <typename T>
constexpr const char* kind_name() {
  if constexpr (std::is_same_v<T, std::int32_t>)
    return "an integer";
  else
    return "a real number";
}

template <typename T>
constexpr const char* type_name() {
  if constexpr (std::is_same_v<T, std::int32_t>)
    return "a 32-bit integer";
  else if constexpr (std::is_same_v<T, float>)
    return "a 32-bit real";
  else
    return "a 64-bit real";
}

constexpr std::size_t longest_quoted_token = 40;  // bytes of a token a message quotes

}  // namespace

std::string quoted_token(std::string_view token) {
  if (token.size() <= longest_quoted_token) return "'" + std::string(token) + "'";
  std::size_t cut = longest_quoted_token;
  while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(token.substr(0, cut)) + "...'";
}

Failure file_read_failure(std::string_view what, const std::string& name, long line,
                          std::string_view why) {
  // An empty `what` drops both the word and its blank.
  const std::string subject = what.empty() ? std::string() : std::string(what) + " ";
  return Failure("cannot read " + subject + "'" + name + "', line " + std::to_string(line) + ": " +
                     std::string(why),
                 name, line);
}

bool BufferLines::next_line(std::string_view& line) {
  // An empty rest is the end of input, so a text ending in LF yields no empty last line: "a\nb\n"
  // gives "a" and "b".
  if (rest_.empty()) return false;
  // Lines are short (a model holds one value a line): a plain scan beats a library call.
  const char* begin = rest_.data();
  const char* end = begin + rest_.size();
  const char* c = begin;
  while (c != end && *c != '\n') ++c;
  line = std::string_view(begin, static_cast<std::size_t>(c - begin));
  rest_ = c == end ? std::string_view()
                   : std::string_view(c + 1, static_cast<std::size_t>(end - c - 1));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool StreamLines::next_line(std::string_view& line) {
  if (!std::getline(in_, buffer_)) return false;
  if (!buffer_.empty() && buffer_.back() == '\r') buffer_.pop_back();
  line = buffer_;
  // `line` views buffer_, valid until the next getline; only the first line is checked for a
  // byte-order mark.
  if (first_) line = without_byte_order_mark(line);  // answers kept in a file
  first_ = false;
  return true;
}

bool ListReader::fetch_line() {
  if (!source_.next_line(line_)) return false;
  ++line_number_;
  position_ = 0;
  return true;
}

void ListReader::fail(ReadError::Kind kind, std::string_view why) const {
  throw ReadError(kind, line_number_, std::string(why));
}

std::string_view ListReader::next_value() {
  // Pending copies come first; repeat_value_ views line_, which stays current because no line is
  // fetched while copies remain.
  if (repeats_left_ > 0) {
    --repeats_left_;
    return repeat_value_;
  }
  for (;;) {
    // The first value of a read and each exhausted line fetch another line, so running out here is
    // an early end of input.
    if (!in_record_ || position_ >= line_.size()) {
      if (!fetch_line())
        fail(ReadError::Kind::EndOfInput, "the input ends before all values are read");
      in_record_ = true;
      continue;
    }
    const char c = line_[position_];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++position_;
      continue;
    }
    if (c == ',') {
      // comma_seen_ survives line ends, so "1,\n,2" is refused too; begin_record sets it so that a
      // leading comma is refused.
      if (comma_seen_) fail(ReadError::Kind::BadValue, "empty value between separators");
      comma_seen_ = true;
      ++position_;
      continue;
    }
    if (c == '/') fail(ReadError::Kind::BadValue, "a slash among the values");

    const std::size_t start = position_;
    std::size_t star = std::string_view::npos;
    // The token runs to the next separator; `star` keeps the offset of its first '*'.
    for (; position_ < line_.size() && !is_separator(line_[position_]); ++position_)
      if (line_[position_] == '*' && star == std::string_view::npos) star = position_ - start;
    const std::string_view token = line_.substr(start, position_ - start);
    comma_seen_ = false;
    if (star == std::string_view::npos) return token;
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + star, count);
    // "3*2.5" returns "2.5" now and twice more; "*5", "0*1" and "x*1" are refused here.
    if (star == 0 || error != std::errc() || end != token.data() + star || count < 1)
      fail(ReadError::Kind::BadValue, quoted_token(token) + " is not a repeat count and value");
    // "3*" has no value after its star.
    if (star + 1 == token.size())
      fail(ReadError::Kind::BadValue, quoted_token(token) + " repeats an empty value");
    repeat_value_ = token.substr(star + 1);
    repeats_left_ = count - 1;
    return repeat_value_;
  }
}

void ListReader::begin_record() {
  in_record_ = false;  // every read starts on a new line
  comma_seen_ = true;  // so that a leading comma counts as an empty value
  repeats_left_ = 0;
}

void ListReader::end_record() {
  in_record_ = false;  // the rest of the last line is dropped
  // Unused copies go with the line: reading "3*1.0" into two values drops the third copy.
  repeats_left_ = 0;
}

template <typename T>
void ListReader::read_value(T& value) {
  const std::string_view token = next_value();
  // fail never returns, so the cases do not fall through.
  switch (parse(token, value)) {
    case Parsed::number:
      break;
    case Parsed::not_a_number:
      fail(ReadError::Kind::BadValue, quoted_token(token) + " is not " + kind_name<T>());
    case Parsed::too_large:
      fail(ReadError::Kind::BadValue, quoted_token(token) + " is too large for " + type_name<T>());
  }
  // For std::int32_t both checks always pass, so they only ever refuse reals.
  if (reals_ != Reals::any && !is_finite(value))
    fail(ReadError::Kind::BadValue, quoted_token(token) + " is not a finite number");
  if (reals_ == Reals::finite_32 && !fits_32_bits(value))
    fail(ReadError::Kind::BadValue, quoted_token(token) + " is too large for a 32-bit real");
}

void ListReader::read_one(float& value) { read_value(value); }
void ListReader::read_one(double& value) { read_value(value); }
void ListReader::read_one(std::int32_t& value) { read_value(value); }

template <typename T>
void ListReader::read_list(std::span<T> values) {
  begin_record();
  // An empty list still takes one line, so a read of no values skips a record; no line left is an
  // early end.
  if (values.empty() && !fetch_line())
    fail(ReadError::Kind::EndOfInput, "the input ends before all values are read");
  for (T& value : values) read_value(value);
  end_record();
}

template <typename T, typename Refuse>
void ListReader::read_growing(std::vector<T>& values, std::size_t count, const Refuse& refusal) {
  // On a throw, `values` holds the values taken before the one that failed.
  values.clear();
  begin_record();
  if (count == 0 && !fetch_line())
    fail(ReadError::Kind::EndOfInput, "the input ends before all values are read");
  for (std::size_t k = 0; k < count; ++k) {
    T value = 0;
    read_value(value);
    if (refusal) {
      const std::string why = refusal(value);
      if (!why.empty()) fail(ReadError::Kind::BadValue, why);
    }
    values.push_back(value);
  }
  end_record();
}

void ListReader::read(std::vector<float>& values, std::size_t count, const Refusal& refusal) {
  read_growing(values, count, refusal);
}

void ListReader::read(std::vector<double>& values, std::size_t count, const Refusal64& refusal) {
  read_growing(values, count, refusal);
}

void ListReader::read(std::span<float> values) { read_list(values); }
void ListReader::read(std::span<double> values) { read_list(values); }
void ListReader::read(std::span<std::int32_t> values) { read_list(values); }

std::optional<std::string_view> ListReader::read_line() {
  // Abandons any record under way, so the unread part of the current line is dropped; the view
  // lasts until the next line is fetched.
  in_record_ = false;
  repeats_left_ = 0;
  if (!fetch_line()) return std::nullopt;
  return line_;
}

bool read_column(std::string_view field, double& value) {
  char buffer[64];
  std::size_t n = 0;
  for (const char c : field) {
    if (c == ' ') continue;
    // Keeps two bytes free, for the character and an 'e' inserted before it.
    if (n + 2 >= sizeof buffer) return false;
    // A sign after a digit or point is an exponent sign: "-2.5-1" becomes "-2.5e-1"; after 'e'
    // nothing is inserted, and a leading sign has n == 0.
    const bool signed_exponent =
        (c == '+' || c == '-') && n > 0 &&
        (buffer[n - 1] == '.' || (buffer[n - 1] >= '0' && buffer[n - 1] <= '9'));
    if (signed_exponent) buffer[n++] = 'e';  // "1.5+3" is 1.5e+3
    // A lowercase 'e' passes unchanged.
    buffer[n++] = (c == 'd' || c == 'D' || c == 'E') ? 'e' : c;
  }
  if (n == 0) {
    value = 0.0;
    return true;
  }
  std::string_view text(buffer, n);
  // A leading '+' is taken off by drop_plus inside parse_real.
  return parse_real(text, value) == Parsed::number;
}

}  // namespace ostrel::fortio

// List-directed reading of numbers, as the console programs read their mesh, model,
// data and parameter files and their console answers.
//
// One read fills a list of values. It starts at the beginning of a line, takes its values
// from as many lines as it needs, and drops whatever follows its last value on its last
// line, so the next read starts on a fresh line. Values are separated by blanks, tabs,
// a comma or line ends; "r*v" stands for r copies of v. An empty value (two commas in a
// row), a slash or any text among the values is a read error, and so is the end of the
// input before the list is full. Numbers are read without regard to the locale; a real
// may carry a D exponent. A number beyond the range of its type is a read error; a reader
// for values that must be finite numbers (meshes, models, data) also refuses "inf" and
// "nan". A message quotes at most the start of a long token.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace ostrel::fortio {

// A failed read: the input ended early or held something that is not a number of the
// kind asked for. `line()` is the 1-based line of the input where it happened; the reader
// knows no file, so its caller names it. Its own type because callers tell an early end
// (the end of a list of records) from a bad value, and add the file to the message.
class ReadError : public FailureKind<ReadError> {
 public:
  enum class Kind { EndOfInput, BadValue };
  ReadError(Kind kind, long line, const std::string& what)
      : FailureKind(what, {}, line), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Returns the failure of reading the file `name` at `line`, with the file and the line:
// "cannot read <what> '<name>', line <line>: <why>", e.g. "cannot read the model file
// 'model.sus', line 3: 'x' is not a real number" (without `what`: "cannot read 'name', ...").
Failure file_read_failure(std::string_view what, const std::string& name, long line,
                          std::string_view why);

// Returns the token in single quotes for a message; one longer than a message should carry
// is cut after its first 40 bytes (at a whole UTF-8 character) and marked with "...".
std::string quoted_token(std::string_view token);

// Whether a read takes the reals "inf" and "nan" (and their forms) or refuses them.
// `finite_32` also refuses, in a read into 64-bit values, a value beyond the range of a
// 32-bit real: survey positions and readings are held in 64 bits for their digits, in
// files that the inversion programs read as 32-bit reals.
enum class Reals { any, finite, finite_32 };

// Where a reader takes its lines from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Sets `line` to the next line without its line end (LF, CR LF or a lone CR before LF)
  // and returns true; returns false at the end of the input. The text stays valid until
  // the next call.
  virtual bool next_line(std::string_view& line) = 0;
};

// Lines of a text held in memory (a whole file, an argument). The text must outlive it.
class BufferLines final : public LineSource {
 public:
  explicit BufferLines(std::string_view text) : rest_(text) {}
  bool next_line(std::string_view& line) override;

 private:
  std::string_view rest_;
};

// Lines of a stream, taken one at a time as the reads need them (the console).
class StreamLines final : public LineSource {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  bool next_line(std::string_view& line) override;

 private:
  std::istream& in_;
  std::string buffer_;
  bool first_ = true;
};

class ListReader {
 public:
  explicit ListReader(LineSource& source, Reals reals = Reals::any)
      : source_(source), reals_(reals) {}

  // One read of as many values as the span holds. Throws ReadError.
  void read(std::span<float> values);
  void read(std::span<double> values);
  void read(std::span<std::int32_t> values);

  // Returns why a value read is refused, or an empty text when it is taken.
  using Refusal = std::function<std::string(float value)>;
  using Refusal64 = std::function<std::string(double value)>;

  // One read of `count` values into `values`, which grows as they come: a count far
  // beyond what the input holds ends at the input's end, not at an allocation. A value
  // that `refusal` refuses ends the read at the line it stands on. Throws ReadError.
  void read(std::vector<float>& values, std::size_t count, const Refusal& refusal = {});
  void read(std::vector<double>& values, std::size_t count, const Refusal64& refusal = {});

  // One read of a few values of one kind, e.g. read_values(x, y, z).
  template <typename T, typename... Rest>
  void read_values(T& first, Rest&... rest) {
    T values[] = {first, rest...};
    read(std::span<T>(values));
    std::size_t n = 0;
    first = values[n++];
    ((rest = values[n++]), ...);
  }

  // One read of values of several kinds, e.g. read_mixed(inclination, declination, flag)
  // for two reals and an integer. Throws ReadError.
  template <typename... T>
  void read_mixed(T&... values) {
    begin_record();
    (read_one(values), ...);
    end_record();
  }

  // Returns the next whole line as text (the record of a text read), or nothing at the
  // end of the input.
  std::optional<std::string_view> read_line();

  // Returns the number of the last line taken from the source (0 before the first).
  long line_number() const { return line_number_; }

 private:
  template <typename T>
  void read_list(std::span<T> values);
  template <typename T, typename Refuse>
  void read_growing(std::vector<T>& values, std::size_t count, const Refuse& refusal);
  void begin_record();
  void end_record();
  void read_one(float& value);
  void read_one(double& value);
  void read_one(std::int32_t& value);
  template <typename T>
  void read_value(T& value);
  std::string_view next_value();
  bool fetch_line();
  [[noreturn]] void fail(ReadError::Kind kind, std::string_view why) const;

  LineSource& source_;
  Reals reals_;
  std::string_view line_;     // the line being read
  std::size_t position_ = 0;  // next character of `line_`
  bool in_record_ = false;    // a read has taken `line_` and not finished with it
  bool comma_seen_ = false;   // a comma stands since the last value
  long line_number_ = 0;
  std::string_view repeat_value_;  // the value of a repeat "r*v" still being handed out
  std::int64_t repeats_left_ = 0;
};

// Reads one number from a fixed column, as a fixed-column edit of 0 decimals reads it:
// blanks anywhere are ignored, an all-blank field is zero, a number without a decimal
// point is a whole number, and the exponent letter (E or D) may be left out before a
// signed exponent. Returns false when the field holds no number.
bool read_column(std::string_view field, double& value);

}  // namespace ostrel::fortio

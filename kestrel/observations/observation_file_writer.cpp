#include "kestrel/observations/observation_file_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "common/number_format.h"
#include "fileio/output_file.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view kWriteError =
    "An error occurred while writing the inversion data file: ";
constexpr std::size_t kFieldWidth = 14;
constexpr std::size_t kFastText = 24;                        // room for the integer road's text
constexpr std::size_t kFastField = kFieldWidth + kFastText;  // room a number takes at most
constexpr double kLowest = -1.0E30;

// 10^0 to 10^17.
constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull};

// 10^-5 to 10^15 as doubles (the negative powers rounded).
constexpr double kTens[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                            1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// 5^0 to 5^20.
constexpr auto kPowersOfFive = [] {
  std::array<unsigned __int128, 21> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

// Division by 10^0 to 10^16, each by its constant (a multiplication, not a divide).
template <std::size_t... K>
constexpr auto make_divisions(std::index_sequence<K...>) {
  return std::array<std::uint64_t (*)(std::uint64_t), sizeof...(K)>{
      [](std::uint64_t v) { return v / kPowersOfTen[K]; }...};
}
constexpr auto kDivideByPowerOfTen = make_divisions(std::make_index_sequence<17>());

// Writes a number of units of 10^-4 with four decimals, "-" before it when it is negative
// and not 0; returns the end.
char* write_units(char* out, bool negative, std::uint64_t units) {
  if (negative && units != 0) *out++ = '-';
  out = std::to_chars(out, out + 24, units / 10000).ptr;
  *out++ = '.';
  const auto fourth = static_cast<unsigned>(units % 10000);
  out[0] = static_cast<char>('0' + fourth / 1000);
  out[1] = static_cast<char>('0' + fourth / 100 % 10);
  out[2] = static_cast<char>('0' + fourth / 10 % 10);
  out[3] = static_cast<char>('0' + fourth % 10);
  return out + 4;
}

// Writes the value with four decimals as append_four_decimals does, for magnitudes from
// 1e-5 up to 1e15, in integer arithmetic: the value's 15 significant digits (rounded to
// nearest, ties to even, as the shortest exact conversion rounds them) and then those
// rounded half up to four decimals. Returns the end of the text, or null for a value
// outside that range.
char* write_four_decimals(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-5 && magnitude < 1e15)) return nullptr;
  // Most values: the rounding to 15 digits moves value x 10^4 by at most 5e-11 x the value,
  // so unless its part after the point lies that close to a half, it is rounded half up
  // straight away. The product's rounding error is found exactly (fma); the part after the
  // point less a half is then known within 1e-15.
  if (magnitude < 1e11) {
    const double product = magnitude * 1e4;
    const double error = std::fma(magnitude, 1e4, -product);
    const double below = std::floor(product);
    const double from_half = (product - below - 0.5) + error;
    if (std::fabs(from_half) > magnitude * 5.0001e-11 + 1e-15)
      return write_units(out, value < 0,
                         static_cast<std::uint64_t>(below) + (from_half > 0 ? 1 : 0));
  }
  // A normal double: magnitude = mantissa * 2^e exactly, mantissa of 53 bits.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int binary_exponent = biased - 1022;  // magnitude = (mantissa / 2^53) * 2^this
  const int e = binary_exponent - 53;
  // The digits before the point: from the binary exponent (at most one too few), then one
  // comparison; the loop below corrects any miss.
  int digits_before_point = ((binary_exponent - 1) * 1233 >> 12) + 1;
  if (digits_before_point >= -5 && digits_before_point <= 15 &&
      magnitude >= kTens[digits_before_point + 5])
    ++digits_before_point;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int decimals = 15 - digits_before_point;  // of the 15 significant digits
    if (decimals < 0 || decimals > 20) return nullptr;
    // magnitude * 10^decimals = product * 2^shift
    const unsigned __int128 product = mantissa * kPowersOfFive[static_cast<std::size_t>(decimals)];
    const int shift = e + decimals;
    unsigned __int128 whole = 0, rest = 0, half = 0;
    if (shift >= 0) {
      whole = product << shift;
    } else {
      whole = product >> -shift;
      rest = product - (whole << -shift);
      half = static_cast<unsigned __int128>(1) << (-shift - 1);
    }
    if (whole < kPowersOfTen[14]) {
      --digits_before_point;
      continue;
    }
    if (whole >= kPowersOfTen[15]) {
      ++digits_before_point;
      continue;
    }
    std::uint64_t digits = static_cast<std::uint64_t>(whole);
    if (rest > half || (rest == half && half != 0 && (digits & 1) != 0)) ++digits;
    std::uint64_t kept = digits;  // in units of 10^-4
    if (decimals > 4) {
      const std::uint64_t unit = kPowersOfTen[decimals - 4];
      kept = kDivideByPowerOfTen[static_cast<std::size_t>(decimals - 4)](digits);
      if (digits - kept * unit >= unit / 2) ++kept;
    } else {
      kept = digits * kPowersOfTen[4 - decimals];
    }
    return write_units(out, value < 0, kept);
  }
  return nullptr;
}

// A line made in a block of its own and handed to the output at once: fields right-justified
// in 14 columns, with at least one blank before each.
class line_text {
 public:
  explicit line_text(std::string& out) : out_(out) {}

  void field(std::string_view text) {
    const std::size_t pad = text.size() < kFieldWidth ? kFieldWidth - text.size() : 1;
    if (pad + text.size() > static_cast<std::size_t>(block_ + sizeof block_ - end_)) {
      out_.append(block_, end_);  // a long label goes straight on
      end_ = block_;
      out_.append(pad, ' ');
      out_.append(text);
      return;
    }
    std::memset(end_, ' ', pad);
    std::memcpy(end_ + pad, text.data(), text.size());
    end_ += pad + text.size();
  }

  // The value with four decimals.
  void number(double value) {
    // The text of the integer road (at most 21 characters) is moved in pieces of fixed size,
    // which the compiler makes a few moves instead of a call.
    char text[kFastText];
    char* end = write_four_decimals(text, value);
    if (end != nullptr &&
        block_ + sizeof block_ - end_ >= static_cast<std::ptrdiff_t>(kFastField)) {
      const auto size = static_cast<std::size_t>(end - text);
      const std::size_t pad = size < kFieldWidth ? kFieldWidth - size : 1;
      std::memset(end_, ' ', kFieldWidth);
      std::memcpy(end_ + pad, text, kFastText);
      end_ += pad + size;
      return;
    }
    if (end == nullptr) {
      if (value != 0.0) {
        std::string slow;
        append_four_decimals(slow, value);
        field(slow);
        return;
      }
      std::memcpy(text, "0.0000", 6);
      end = text + 6;
    }
    field(std::string_view(text, static_cast<std::size_t>(end - text)));
  }

  // Ends the line with CR LF and appends it to the output.
  void finish() {
    if (block_ + sizeof block_ - end_ < 2) {
      out_.append(block_, end_);
      end_ = block_;
    }
    std::memcpy(end_, "\r\n", 2);
    out_.append(block_, end_ + 2);
    end_ = block_;
  }

 private:
  std::string& out_;
  char block_[512];
  char* end_ = block_;
};

class observation_lines {
 public:
  observation_lines(const inversion_definition& d, int data_type_count,
                    const placed_observations& data, int imode, const observation_window& window)
      : d_(d), data_(data), window_(window) {
    pairs_ = std::min(std::max(data_type_count, 1), 3);
    with_label_ = imode == labelled_observations && d.line_column > 0;
    with_extra_ = imode == labelled_observations && d.extra_value_column > 0;
    per_datum_ = d.obs_data_per_cell != 1 && data.observed_data_count >= 1 && !data.list.empty();
  }

  // Calls emit for each datum written, in order: a cell, or (null and) the place of a
  // datum of the list.
  template <class Emit>
  void walk(Emit emit) const {
    if (!per_datum_) {
      for (int row = window_.mystart; row < window_.myend; ++row)
        for (int column = window_.mxstart; column < window_.mxend; ++column)
          if (inside(column, row) && data_.cell(column, row).count > 0)
            emit(&data_.cell(column, row), std::size_t{0});
      return;
    }
    std::vector<int, zeroed_allocator<int>> taken(data_.cells.size());
    const int cap = d_.obs_data_per_cell;
    if (whole_mesh_window()) {
      // Every cell of the mesh is in the window: a datum's cell is taken as it is held.
      const auto cells = static_cast<int64_t>(data_.nx) * data_.ny;
      for (std::size_t i = 0; i < data_.list.size(); ++i) {
        const int32_t cell = data_.list.cell(i);
        if (cell < 0 || cell >= cells) continue;
        if (cap > 0 && taken[static_cast<std::size_t>(cell)]++ >= cap) continue;
        emit(static_cast<const cell_datum*>(nullptr), i);
      }
      return;
    }
    for (std::size_t i = 0; i < data_.list.size(); ++i) {
      const int column = data_.list.column(i), row = data_.list.row(i);
      if (!in_window(column, row) || !inside(column, row)) continue;
      int& counter = taken[static_cast<std::size_t>(row - 1) * data_.nx +
                           static_cast<std::size_t>(column - 1)];
      if (cap > 0 && counter >= cap) continue;
      ++counter;
      emit(static_cast<const cell_datum*>(nullptr), i);
    }
  }

  long long count() const {
    long long n = 0;
    walk([&n](const cell_datum*, std::size_t) { ++n; });
    return n;
  }

  // Appends the line of a cell, or (null and) of the datum at a place of the list.
  void append_line(line_text& line, const cell_datum* cell, std::size_t place) const {
    const listed_data& list = data_.list;
    line.number(cell ? cell->x : list.x(place));
    line.number(cell ? cell->y : list.y(place));
    line.number(cell ? cell->z : list.z(place));
    for (int k = 0; k < pairs_; ++k) {
      const double v = cell ? cell->values[k] : list.value(place, k);
      if (!(v > kLowest)) {
        line.field("*");
        line.number(0.0);
      } else {
        const auto error = static_cast<float>(std::fabs(v) * d_.error_percent / 100.0 +
                                              static_cast<double>(d_.error_floor));
        line.number(v);
        line.number(error);
      }
    }
    if (with_label_) line.field(data_.line_name(cell ? cell->line : list.line(place)));
    if (with_extra_) line.number(cell ? cell->extra : list.extra(place));
    line.finish();
  }

 private:
  bool whole_mesh_window() const {
    return data_.nx >= 1 && data_.ny >= 1 && window_.mxstart <= 1 && window_.mxend > data_.nx &&
           window_.mystart <= 1 && window_.myend > data_.ny;
  }
  bool in_window(int column, int row) const {
    return column >= window_.mxstart && column < window_.mxend && row >= window_.mystart &&
           row < window_.myend;
  }
  bool inside(int column, int row) const {
    return column >= 1 && column <= data_.nx && row >= 1 && row <= data_.ny;
  }

  const inversion_definition& d_;
  const placed_observations& data_;
  observation_window window_;
  int pairs_ = 1;
  bool with_label_ = false, with_extra_ = false, per_datum_ = false;
};

std::string two_decimals(double value) { return format_number(value, "0.00"); }

}  // namespace

void append_four_decimals(std::string& out, double value) {
  char fast[48];
  if (const char* end = write_four_decimals(fast, value)) {
    out.append(fast, static_cast<std::size_t>(end - fast));
    return;
  }
  constexpr int kDecimals = 4;
  if (!std::isfinite(value)) {
    out += format_number(value, "0.0000");
    return;
  }
  // The 15 significant digits and the place of the point among them.
  char text[40];
  const auto done =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
  const char* e = std::find(text, done.ptr, 'e');
  const char* exponent_text = e + 1;
  if (exponent_text < done.ptr && *exponent_text == '+') ++exponent_text;
  int exponent = 0;
  std::from_chars(exponent_text, done.ptr, exponent);
  // digits[0] is a spare place for a carry.
  char digits[400];
  int point = exponent + 1;
  int size = 1;
  digits[0] = '0';
  if (point < 1) {
    for (int i = 0; i < 1 - point; ++i) digits[size++] = '0';
    point = 1;
  }
  digits[size++] = text[0];
  for (const char* p = text + 2; p < e; ++p) digits[size++] = *p;
  const int kept = 1 + point + kDecimals;
  if (kept > static_cast<int>(sizeof digits)) {
    out += format_number(value, "0.0000");
    return;
  }
  while (size < kept) digits[size++] = '0';
  if (size > kept && digits[kept] >= '5') {
    int i = kept;
    while (digits[i - 1] == '9') digits[--i] = '0';
    ++digits[i - 1];
  }
  // The whole part is digits[0..point]; one digit stays before the point.
  int first = 0;
  while (first < point && digits[first] == '0') ++first;
  bool non_zero = false;
  for (int i = 0; i < kept; ++i) non_zero = non_zero || digits[i] != '0';
  if (value < 0 && non_zero) out += '-';
  out.append(digits + first, digits + point + 1);
  out += '.';
  out.append(digits + point + 1, digits + kept);
}

bool writes_magnetic_header(const inversion_definition& d) {
  switch (d.inversion_method) {
    case inversion_method::ubc_magnetic_v3:
    case inversion_method::ubc_magnetic_v4:
    case inversion_method::ubc_magnetic_v5:
      return true;
    case inversion_method::corvex: {
      const int32_t first = d.obs_data_types[0];
      return first == -1 || first == 1 || first >= 20;
    }
    default:
      return false;
  }
}

int write_inversion_data(const inversion_definition& d, int data_type_count,
                         const placed_observations& data, int imode,
                         const std::filesystem::path& fname, const observation_window& window,
                         int& nout, Prompt& prompt, Progress& progress) {
  nout = 0;
  try {
    progress.start_bar();
    const observation_lines lines(d, data_type_count, data, imode, window);
    const long long total = lines.count();
    if (total == 0) return 0;
    OutputFile file(fname);
    std::string& out = file.buffer();
    if (writes_magnetic_header(d)) {
      double declination = d.mag_declination;
      if (d.point_transform.is_defined()) declination += d.point_transform.rotation;
      const std::string field_angles =
          two_decimals(d.mag_inclination) + " " + two_decimals(declination);
      out += field_angles + " " + two_decimals(d.mag_intensity) + "\r\n";
      out += field_angles + " 1\r\n";
    }
    out += " " + integer_text(total) + "\r\n";
    line_text line(out);
    lines.walk([&](const cell_datum* cell, std::size_t place) {
      lines.append_line(line, cell, place);
      ++nout;
      progress.update_fraction(static_cast<double>(nout), static_cast<double>(total));
      file.flush_if_full();
    });
    file.commit();
    return 0;
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kWriteError) + error.what());
    return -1;
  }
}

}  // namespace ostrel::kestrel

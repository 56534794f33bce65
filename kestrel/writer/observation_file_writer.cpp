/*
 * Writes the observation data file of an inversion: an optional two-line field header, the count
 * of data, then one CR LF line per datum with x, y, z, up to three value and error pairs, and an
 * optional line label and extra value, each number right-justified in a 14-column field with four
 * decimals. observation_lines chooses the data, either the datum kept in each cell of the window
 * or list entries capped per cell. It walks them twice, once to count for the header and once to
 * write, so both passes must see the same data. Numbers go through an integer fast path that must
 * agree with the digit-text path of append_four_decimals.
 */
#include "kestrel/writer/observation_file_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "output/output_file.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view kWriteError =
    "An error occurred while writing the inversion data file: ";
constexpr std::size_t kFieldWidth = 14;
constexpr double kLowest = -1.0E30;

// Appends the text right-justified in 14 columns, with at least one blank before it.
void append_field(std::string& line, std::string_view text) {
  const std::size_t pad = text.size() < kFieldWidth ? kFieldWidth - text.size() : 1;
  line.append(pad, ' ');
  line.append(text);
}

// 10^i and 5^i.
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

// Returns exact 5^n, since 10^n = 5^n * 2^n lets the power of two go into the binary shift. Here n
// is at most 20, and 5^20 is below 2^47, so its product with a 53-bit mantissa fits in 128 bits.
constexpr unsigned __int128 power_of_five(int n) {
  unsigned __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 5;
  return p;
}

// Writes the value with four decimals as append_four_decimals does, for magnitudes from
// 1e-5 up to 1e15, in integer arithmetic: the value's 15 significant digits (rounded to
// nearest, ties to even, as the shortest exact conversion rounds them) and then those
// rounded half up to four decimals. Returns the end of the text, or null for a value
// outside that range.
char* write_four_decimals(char* out, double value) {
  const double magnitude = std::fabs(value);
  // The negated test also sends zero, NaN and infinities to the caller's fallback.
  if (!(magnitude >= 1e-5 && magnitude < 1e15)) return nullptr;
  int binary_exponent = 0;
  const double fraction = std::frexp(magnitude, &binary_exponent);
  // frexp gives a fraction in [0.5, 1), so scaling by 2^53 gives the exact integer significand.
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int e = binary_exponent - 53;  // magnitude = mantissa * 2^e exactly
  // The digits before the point: from the binary exponent (at most one too few), then one
  // comparison; the loop below corrects any miss.
  int digits_before_point = ((binary_exponent - 1) * 1233 >> 12) + 1;
  // 1233/4096 approximates log10(2). For 123.4 the binary exponent is 7, the estimate is
  // (6*1233>>12)+1 = 2, and 123.4 >= 1e2 raises it to 3.
  if (digits_before_point >= -5 && digits_before_point <= 15 &&
      magnitude >= kTens[digits_before_point + 5])
    ++digits_before_point;
  // A wrong digit count shows up as a scaled whole part outside [1e14, 1e15); the count then moves
  // one step and the scaling is redone, at most three times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int decimals = 15 - digits_before_point;  // of the 15 significant digits
    if (decimals < 0 || decimals > 20) return nullptr;
    // magnitude * 10^decimals = product * 2^shift
    const unsigned __int128 product = mantissa * power_of_five(decimals);
    // For 123.4 there are 12 decimals and the shift is 7 - 53 + 12 = -34, so whole is product >>
    // 34.
    const int shift = e + decimals;
    unsigned __int128 whole = 0, rest = 0, half = 0;
    if (shift >= 0) {
      whole = product << shift;
    } else {
      // A negative shift drops low bits: rest holds them and half is one half unit of the last
      // kept digit.
      whole = product >> -shift;
      rest = product - (whole << -shift);
      half = static_cast<unsigned __int128>(1) << (-shift - 1);
    }
    // Fewer than 15 digits means the count was one too high; 16 or more means it was one too low.
    if (whole < kPowersOfTen[14]) {
      --digits_before_point;
      continue;
    }
    if (whole >= kPowersOfTen[15]) {
      ++digits_before_point;
      continue;
    }
    std::uint64_t digits = static_cast<std::uint64_t>(whole);
    // A tie is possible only when bits were dropped, that is when half is non-zero.
    if (rest > half || (rest == half && half != 0 && (digits & 1) != 0)) ++digits;
    std::uint64_t kept = digits;  // in units of 10^-4
    // For 123.4 the digits 123400000000000 divided by a unit of 10^8 give 1234000, which is
    // written as 123.4000. With fewer than four decimals the digits are scaled up instead.
    if (decimals > 4) {
      const std::uint64_t unit = kPowersOfTen[decimals - 4];
      kept = digits / unit;
      if (digits % unit >= unit / 2) ++kept;
    } else {
      kept = digits * kPowersOfTen[4 - decimals];
    }
    // The minus sign goes only on a non-zero rounded result, so a tiny negative value prints as
    // 0.0000.
    if (value < 0 && kept != 0) *out++ = '-';
    out = std::to_chars(out, out + 24, kept / 10000).ptr;
    *out++ = '.';
    // The decimals are written digit by digit so that leading zeros stay: a remainder of 5 gives
    // 0005.
    const auto fourth = static_cast<unsigned>(kept % 10000);
    out[0] = static_cast<char>('0' + fourth / 1000);
    out[1] = static_cast<char>('0' + fourth / 100 % 10);
    out[2] = static_cast<char>('0' + fourth / 10 % 10);
    out[3] = static_cast<char>('0' + fourth % 10);
    return out + 4;
  }
  return nullptr;
}

// Appends the value with four decimals right-justified in 14 columns, with at least one
// blank before it; the text is made in place, never moved.
void append_number(std::string& line, double value) {
  char text[48];
  char* end = write_four_decimals(text, value);
  if (end == nullptr) {
    // Non-zero values outside the fast range are formatted at the end of the line and then padded
    // in front by insertion. Zero and negative zero both become 0.0000.
    if (value != 0.0) {
      const std::size_t start = line.size();
      append_four_decimals(line, value);
      const std::size_t length = line.size() - start;
      line.insert(start, length < kFieldWidth ? kFieldWidth - length : 1, ' ');
      return;
    }
    std::memcpy(text, "0.0000", 6);
    end = text + 6;
  }
  const auto length = static_cast<std::size_t>(end - text);
  line.append(length < kFieldWidth ? kFieldWidth - length : 1, ' ');
  line.append(text, length);
}

class observation_lines {
 public:
  observation_lines(const inversion_definition& d, int data_type_count,
                    const placed_observations& data, int imode, const observation_window& window)
      : d_(d), data_(data), window_(window) {
    // There is one value and error pair per data type, at most three because a datum holds three
    // values; a count of 0 still writes one pair.
    pairs_ = std::min(std::max(data_type_count, 1), 3);
    // Labels and extra values are written only for labelled observations whose column is set above
    // 0.
    with_label_ = imode == labelled_observations && d.line_column > 0;
    with_extra_ = imode == labelled_observations && d.extra_value_column > 0;
    // Data are written per list entry only when the per-cell limit is not 1 and a list exists;
    // otherwise each cell's nearest datum is written.
    per_datum_ = d.obs_data_per_cell != 1 && data.observed_data_count >= 1 && !data.list.empty();
  }

  // Calls emit for each datum written, in order: a cell or a list entry.
  template <class Emit>
  void walk(Emit emit) const {
    if (!per_datum_) {
      // Window bounds are 1-based with exclusive ends. Cells off the mesh and empty cells are
      // skipped.
      for (int row = window_.mystart; row < window_.myend; ++row)
        for (int column = window_.mxstart; column < window_.mxend; ++column)
          if (inside(column, row) && data_.cell(column, row).count > 0)
            emit(data_.cell(column, row), nullptr);
      return;
    }
    // Keeps one counter per mesh cell, counting the entries that cell has written.
    std::vector<int> taken(data_.cells.size(), 0);
    for (std::size_t i = 0; i < data_.list.size(); ++i) {
      const int column = data_.list.column(i), row = data_.list.row(i);
      if (!in_window(column, row) || !inside(column, row)) continue;
      int& counter = taken[static_cast<std::size_t>(row - 1) * data_.nx +
                           static_cast<std::size_t>(column - 1)];
      // A limit above 0 caps the entries per cell, in list order; a limit of 0 or less writes
      // every entry.
      if (d_.obs_data_per_cell > 0 && counter >= d_.obs_data_per_cell) continue;
      ++counter;
      const listed_datum datum = data_.list[i];
      // emit gets a pointer to a local copy that is valid only during the call, together with an
      // empty cell_datum.
      emit(cell_datum{}, &datum);
    }
  }

  // Counting uses the same walk as writing, so the header count matches the lines written.
  long long count() const {
    long long n = 0;
    walk([&n](const cell_datum&, const listed_datum*) { ++n; });
    return n;
  }

  void append_line(std::string& out, const cell_datum& cell, const listed_datum* datum) const {
    const double x = datum ? datum->x : cell.x;
    const double y = datum ? datum->y : cell.y;
    const double z = datum ? datum->z : cell.z;
    append_number(out, x);
    append_number(out, y);
    append_number(out, z);
    for (int k = 0; k < pairs_; ++k) {
      const double v = datum ? datum->values[k] : cell.values[k];
      // Values at or below -1.0E30, including the no-data marker and NaN, are written as "*" with
      // error 0.0000, which keeps the columns aligned.
      if (!(v > kLowest)) {
        append_field(out, "*");
        append_number(out, 0.0);
      } else {
        // The error is a percentage of the magnitude plus a floor, rounded to float: for a value
        // of 250, 5 percent and a floor of 1 it is 13.5, written as 13.5000.
        const auto error = static_cast<float>(std::fabs(v) * d_.error_percent / 100.0 +
                                              static_cast<double>(d_.error_floor));
        append_number(out, v);
        append_number(out, error);
      }
    }
    const int32_t line = datum ? datum->line : cell.line;
    // A datum with no line (0) gets a field of blanks.
    if (with_label_) append_field(out, data_.line_name(line));
    if (with_extra_) append_number(out, datum ? datum->extra : cell.extra);
    out += "\r\n";
  }

 private:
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

// Uses the integer path first. Otherwise it takes 15 significant digits from scientific to_chars
// and rounds them half up to four decimals on the digit text.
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
  // Precision 14 in scientific form gives one digit, a point, 14 more digits, then the exponent.
  const auto done =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
  const char* e = std::find(text, done.ptr, 'e');
  const char* exponent_text = e + 1;
  // from_chars accepts no leading plus, so it is skipped.
  if (exponent_text < done.ptr && *exponent_text == '+') ++exponent_text;
  int exponent = 0;
  std::from_chars(exponent_text, done.ptr, exponent);
  // digits[0] is a spare place for a carry.
  char digits[400];
  // point is the number of digits before the decimal point. Below 1, zeros are inserted: 0.00123
  // has exponent -3, gets three zeros, and reads 0 before the point and 00123 after it.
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
  // Rounds half up on the text, carrying through nines into the spare place: 9.99995 becomes
  // 10.0000.
  if (size > kept && digits[kept] >= '5') {
    int i = kept;
    while (digits[i - 1] == '9') digits[--i] = '0';
    ++digits[i - 1];
  }
  // The whole part is digits[0..point]; one digit stays before the point.
  int first = 0;
  while (first < point && digits[first] == '0') ++first;
  // As in the fast path, the minus sign needs a non-zero kept digit.
  bool non_zero = false;
  for (int i = 0; i < kept; ++i) non_zero = non_zero || digits[i] != '0';
  if (value < 0 && non_zero) out += '-';
  // Leading zeros of the whole part are dropped, but the units digit at point always stays.
  out.append(digits + first, digits + point + 1);
  out += '.';
  out.append(digits + point + 1, digits + kept);
}

// The field header goes with the three UBC magnetic methods, and with Corvex when its first data
// type code is -1, 1, or 20 and above.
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

// Returns 0 on success or when there is nothing to write, in which case no file is opened. Returns
// -1 after showing the error. nout counts the lines written and drives the progress fraction.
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
      // When a point transform is defined, its rotation is added to the declination.
      if (d.point_transform.is_defined()) declination += d.point_transform.rotation;
      const std::string field_angles =
          two_decimals(d.mag_inclination) + " " + two_decimals(declination);
      out += field_angles + " " + two_decimals(d.mag_intensity) + "\r\n";
      out += field_angles + " 1\r\n";
    }
    out += " " + integer_text(total) + "\r\n";
    lines.walk([&](const cell_datum& cell, const listed_datum* datum) {
      lines.append_line(out, cell, datum);
      ++nout;
      progress.update_fraction(static_cast<double>(nout), static_cast<double>(total));
      file.flush_if_full();
    });
    // Commit is reached only after every line is written; an exception skips it and goes to the
    // message.
    file.commit();
    return 0;
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kWriteError) + error.what());
    return -1;
  }
}

}  // namespace ostrel::kestrel

/*
 * Writes the lines of minc.log through one ByteFile, which open must create before any line is
 * written. Each line is a label blank-padded to a fixed column, then a right-justified number
 * field, then CR LF. Numbers go through the profile's number text when one is set, otherwise
 * through REAL2CHAR. Positions that a 32-bit real cannot hold exactly are written from their
 * 64-bit value.
 */
#include "gridding/minc_log.h"

#include <cmath>
#include <string>

#include "gridding/number_text.h"
#include "numtext/fixed_field.h"

namespace ostrel::gridding {

namespace {

constexpr std::string_view crlf = "\r\n";

// The label at column 1, blank-padded to column `value_column` - 1.
std::string label_field(std::string_view label, std::size_t value_column) {
  // A label longer than value_column - 1 is cut. For example, " y cell size " (13 characters) with
  // column 17 is padded to 16, so the value starts in column 17.
  std::string text(label.substr(0, value_column - 1));
  text.resize(value_column - 1, ' ');
  return text;
}

}  // namespace

void MincLog::open(const std::filesystem::path& path) {
  // Assigning a fresh ByteFile replaces any file already held.
  file_ = ByteFile(path, ByteFile::Mode::create);
}

void MincLog::close() { file_.close(); }

void MincLog::write(std::string_view text) { file_.write(text.data(), text.size()); }

std::string MincLog::number(float value, int width, int decimals) const {
  return number_text_ != nullptr ? number_text_(value, width, decimals)
                                 : REAL2CHAR(value, width, decimals);
}

std::string MincLog::position(double value, int width, int decimals) const {
  const auto single = static_cast<float>(value);
  // A value that survives the round trip through float, or is not finite, takes the ordinary
  // number text. A value such as 6543210.25 needs 25 significant bits and is written from the
  // double instead.
  if (static_cast<double>(single) == value || !std::isfinite(value))
    return number(single, width, decimals);
  std::string text;
  append_fixed(text, value, width, decimals, Ties::away_from_zero);
  return text;
}

void MincLog::y_cell_size(float value) {
  // Unlike the other lines, this one ignores number_text_.
  write(label_field(" y cell size ", 17) + REAL2CHAR(value, 12, 4) + std::string(crlf));
}

void MincLog::parameter(std::string_view label, float value, int decimals) {
  write(label_field(label, 17) + number(value, 12, decimals) + std::string(crlf));
}

void MincLog::x_origin(double value) {
  write(label_field(" x origin ", 17) + position(value, 12, 2) + std::string(crlf));
}

void MincLog::y_origin(double value) {
  // The label is padded only to column 14 and the field is 14 wide, so the value still ends at
  // column 28.
  write(label_field(" y origin ", 15) + position(value, 14, 2) + std::string(crlf));
}

void MincLog::rotation_angle(float value) {
  write(label_field(" rotation angle ", 17) + number(value, 12, 3) + " " + std::string(crlf));
}

void MincLog::block_header() {
  write(crlf);
  write(" tier  sect   init err    end err    #iterations\r\n");
}

void MincLog::block_row(int tier, int block, float first_change, float last_change,
                        int iterations) {
  // The row is 41 characters before CR LF. The integers are cast to float so that they pass
  // through the same number text with no decimals.
  std::string row = " " + number(static_cast<float>(tier), 4, 0) + "  " +
                    number(static_cast<float>(block), 4, 0) + " " + number(first_change, 10, 4) +
                    " " + number(last_change, 10, 4) + "    " +
                    number(static_cast<float>(iterations), 4, 0) + std::string(crlf);
  write(row);
}

}  // namespace ostrel::gridding

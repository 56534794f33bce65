/*
 * Turns an observed and a modelled datum into a misfit and writes that misfit both as a
 * fixed-column row of the table and as a raw float record of the point file that the grids read.
 */
#include "plover/misfit_table.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "fortio/edit_fields.h"

namespace ostrel::plover {

// The record is copied byte for byte from the floats, so its little-endian layout needs a
// little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "point records are written as the machine holds its floats");

Misfit compare(const Datum& observed, const Datum& modelled) {
  Misfit misfit{observed.x, observed.y, observed.z, observed.value, modelled.value, 0.0, 0.0};
  misfit.difference = observed.value - modelled.value;
  // An error of 0 gives an infinite z-score, or not-a-number when the difference is also 0.
  misfit.zscore = misfit.difference / observed.error;
  return misfit;
}

double distance(const Datum& observed, const Datum& modelled) {
  const double dx = observed.x - modelled.x;
  const double dy = observed.y - modelled.y;
  const double dz = observed.z - modelled.z;
  return std::sqrt(dy * dy + dx * dx + dz * dz);
}

namespace {

// A position after the first that fills its field (a northing of 10,000,000 in ten
// columns) would run into the one before it: a blank keeps them two numbers.
void append_position_apart(std::string& line, double value) {
  std::string text;
  fortio::put_fixed(text, value, 10, 1);
  // A field that starts with a blank is already apart and one that starts with '*' gets none;
  // 10000000.0 fills all ten columns and gets a blank before it.
  if (text.front() != ' ' && text.front() != '*') line += ' ';
  line += text;
}

}  // namespace

void append_misfit_row(std::string& line, const Misfit& m) {
  fortio::put_fixed(line, m.x, 10, 1);
  append_position_apart(line, m.y);
  append_position_apart(line, m.z);
  fortio::put_fixed(line, m.actual, 12, 2);
  fortio::put_fixed(line, m.modelled, 12, 2);
  fortio::put_fixed(line, m.difference, 12, 4);
  fortio::put_fixed(line, m.zscore, 12, 4);
}

void append_point_record(std::string& bytes, const Misfit& m, double frame_x, double frame_y) {
  // x and y are reduced by the frame in 64 bits before being narrowed to float.
  const float record[7] = {static_cast<float>(m.x - frame_x), static_cast<float>(m.y - frame_y),
                           static_cast<float>(m.z),           static_cast<float>(m.actual),
                           static_cast<float>(m.modelled),    static_cast<float>(m.difference),
                           static_cast<float>(m.zscore)};
  // Seven floats make the 28-byte record.
  bytes.append(reinterpret_cast<const char*>(record), sizeof record);
}

}  // namespace ostrel::plover

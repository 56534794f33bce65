// Writing a UBC observation file: for magnetic data the two field lines (inclination,
// declination and intensity of the inducing field; the anomaly's inclination and
// declination and the direction flag 1), then the count line, then one line a datum: x, y,
// z, each value with its error, and in the setup program's label mode a line label and an
// extra value. Each program writes the numbers in its own form (ObservationNumbers); a file
// cut from another keeps the other's header lines as they stand (copied_line).
#pragma once

#include <cmath>
#include <filesystem>
#include <string_view>

#include "fileio/output_file.h"

namespace ostrel::ubc {

enum class ObservationNumbers {
  // The setup program's: field lines with two decimals, each number of a datum with four
  // decimals right-justified in 14 columns and at least one blank before it, "*" for a value
  // without data. Lines end with CR LF.
  fixed_fields,
  // The refinement program's: field and count lines in free format (32-bit values), a datum
  // as (3f10.1,2f12.2): x, y and z in 10 columns with one decimal, then value and error in
  // 12 columns with two decimals, asterisks filling a field a number does not fit; a y or z
  // that fills its field (a northing of 10,000,000) takes a blank before it. Lines end
  // with LF.
  edit_fields,
  // The refinement program's for gravity: x, y and z as in edit_fields, then value and error
  // with four decimals, rounded as the setup program rounds them, right-justified in 12
  // columns with at least one blank before each (a wider number widens its field). Lines
  // end with LF.
  gravity_edit_fields,
  // Dunlin's: the count right-justified in 8 columns, a datum as (3f12.1,2f12.2): x, y and
  // z in 12 columns with one decimal, then value and error in 12 columns with two decimals,
  // asterisks filling a field a number does not fit. Field lines in free format. Lines end
  // with LF.
  twelve_column_fields,
  // Petrel's: every line in free format, each number of a datum as the shortest text of its
  // 64-bit value (" 8999910.37 2045.1 -0.3 1.0E-05"), the field lines of 32-bit values.
  // Lines end with LF.
  free_format,
};

struct MagneticField {
  double inclination = 0, declination = 0, intensity = 0;
};

// Returns the error of a reading, |value| x percent / 100 + floor, worked in the precision of
// the readings (64-bit in the setup and refinement programs) and kept as a 32-bit real, as
// the inversion programs read it.
template <class Real>
float observation_error(Real value, Real percent, Real floor) {
  return static_cast<float>(std::fabs(value) * percent / Real(100) + floor);
}

// Returns true when the form writes `error` in a datum's error field as 0 (no digit other
// than 0): an error no inversion can weigh a datum by.
bool written_as_zero(ObservationNumbers numbers, double error);

// Writes the file under a temporary name and puts it in place at commit(); nothing of it is
// left when writing fails. Every failure throws FileError.
class ObservationFileWriter {
 public:
  ObservationFileWriter(const std::filesystem::path& path, ObservationNumbers numbers);
  ObservationFileWriter(const ObservationFileWriter&) = delete;
  ObservationFileWriter& operator=(const ObservationFileWriter&) = delete;

  // Writes the two field lines of a magnetic file.
  void field_lines(const MagneticField& field);
  // Writes the count of the data lines that follow.
  void count_line(long long count);
  // Writes a line as it stands: a header line of the file that this one is cut from.
  void copied_line(std::string_view text);

  // The fields of a datum line, in order, ended by end_line(): a coordinate, a value, an
  // error or an extra value.
  void number(double value);
  // A value without data: "*", then its error 0.
  void no_value();
  // A text field, right-justified as a number is (the line label).
  void text(std::string_view text);
  // Ends the datum line.
  void end_line();

  // Writes what is left and puts the file in place.
  void commit() { file_.commit(); }

 private:
  void put_field(std::string_view text);
  void flush_line();
  std::string_view line_end() const {
    return numbers_ == ObservationNumbers::fixed_fields ? "\r\n" : "\n";
  }

  OutputFile file_;
  ObservationNumbers numbers_;
  int field_ = 0;  // fields of the line so far
  // The line being built: a usual line is made here and handed to the output in one piece.
  char block_[512];
  char* end_ = block_;
};

}  // namespace ostrel::ubc

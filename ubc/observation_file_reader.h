// Reading a UBC observation file, and the predicted data file of the same layout that an
// inversion writes: for magnetic data two header lines (the inducing field's inclination,
// declination and intensity; the anomaly's inclination and declination and an optional
// integer direction flag), then the count line, then one line a datum: x, y, z, value and
// error (the predicted data: no error). Where the direction flag is not 1 every datum also
// carries an inclination and a declination after z.
//
// The header and count lines are read in one of two forms. In free format (Avocet, Petrel,
// Dunlin) they are read as any values are, from as many lines as they need. With comment
// lines (Plover) a line beginning with "!" before them is passed over, a "!" ends the values
// of such a line, and each is read from its line alone.
//
// Positions, readings, errors and angles are held in 64 bits, so that a northing of
// 8999910.37 keeps its last decimal; each must be a finite number within the range of a
// 32-bit real, as the inversion programs read it ("inf", "nan" and 1e39 are refused), and
// the count at least 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::ubc {

enum class HeaderForm { free_format, comment_lines };

struct Datum {
  double x = 0, y = 0, z = 0;
  double value = 0;
  double error = 0;  // the observed datum's standard deviation; 0 for a predicted one
};

// Every failure to read throws, or for a datum returns, Failure with the file and line, its
// text naming the file as the user gave it and what it holds, e.g. "cannot read the observed
// data file 'mag.obs', line 3: 'x' is not a real number" ("cannot read 'mag.obs', ..."
// without a role).
class ObservationFileReader {
 public:
  ObservationFileReader(const std::filesystem::path& path, std::string name, std::string role = {},
                        HeaderForm form = HeaderForm::free_format);
  ObservationFileReader(const ObservationFileReader&) = delete;
  ObservationFileReader& operator=(const ObservationFileReader&) = delete;

  // Reads the inducing field's line.
  MagneticField read_field_line();
  // Reads the anomaly line and returns the direction flag: the integer after its two
  // values when it reads as one, else `flag`.
  std::int32_t read_anomaly_line(std::int32_t flag);
  // Reads both magnetic header lines and returns the direction flag as read_anomaly_line.
  std::int32_t read_magnetic_header(std::int32_t flag) {
    read_field_line();
    return read_anomaly_line(flag);
  }
  // Returns the next header line as text, without its trailing blanks.
  std::string read_header_text();
  // Reads the count line.
  std::int32_t read_count();

  // Starts again at the first line of the file.
  void rewind();

  // Reads the first values of the next datum in free format, the rest of its line passed
  // over.
  void read_values(std::span<double> values);
  // Reads the next observed datum in free format; with directions also an inclination and
  // a declination between z and the value. Returns the failure when it cannot be read.
  Result<Datum> read_observed(bool with_directions);
  // Reads the next predicted datum. With directions the record is read in fixed columns;
  // otherwise a line of exactly 44 characters (trailing blanks aside) is read in columns of
  // 10, 10, 10 and 14, any other in free format. Returns the failure when the values cannot
  // be read; the end of the file where a line of text is due throws.
  Result<Datum> read_modelled(bool with_directions);

 private:
  // Returns the next header line; with comment lines the next that is not a comment, cut at
  // its first "!". Throws at the end of the file.
  std::string_view header_line();
  Failure failure(const std::string& why) const;
  [[noreturn]] void fail(const std::string& why) const { throw failure(why); }

  std::filesystem::path path_;
  std::string name_, role_;
  HeaderForm form_;
  fortio::InputText text_;
  fortio::BufferLines lines_;
  std::optional<fortio::ListReader> reader_;  // made again by rewind()
};

}  // namespace ostrel::ubc

// The two data files that Plover compares: the observed data (x, y, z, value, error)
// and the modelled data that an inversion predicts (x, y, z, value), in the layout of
// the observation file. Lines beginning with "!" before the header and count lines are
// comments, and a "!" ends the values of such a line. A magnetic file has two header
// lines, of which only the direction flag at the end of the second matters; where it
// is not 1, every datum also carries an inclination and a declination after z.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::plover {

struct Datum {
  float x = 0, y = 0, z = 0;
  float value = 0;
  float error = 0;  // the observed datum's standard deviation; 0 for a modelled one
};

class DataFile {
 public:
  // Opens the file; `role` names it in messages ("observed data", "modelled data").
  DataFile(const std::string& name, std::string role);

  // Reads the two header lines of a magnetic file and returns the direction flag: the
  // integer at the end of the second line when it reads as one, else `flag`.
  std::int32_t read_magnetic_header(std::int32_t flag);
  // Reads the count line.
  std::int32_t read_count();

  // Reads the next observed datum in free format; with directions also an inclination
  // and a declination between z and the value. Returns false when it cannot be read.
  bool read_observed(Datum& datum, bool with_directions);
  // Reads the next modelled datum. With directions the record is read in fixed columns;
  // otherwise a line of exactly 44 characters (trailing blanks aside) is read in columns
  // of 10, 10, 10 and 14, any other in free format. Returns false when the values
  // cannot be read. The end of the file where a line of text is due throws.
  bool read_modelled(Datum& datum, bool with_directions);

 private:
  // Returns the next line that is not a comment, cut at its first "!"; throws at the end.
  std::string_view header_line();
  [[noreturn]] void fail(const std::string& why) const;

  std::string name_, role_;
  fortio::InputText text_;
  fortio::BufferLines lines_;
  fortio::ListReader reader_;
};

}  // namespace ostrel::plover

// minc.log, the text log of a gridding run: the parameter lines, the block layout and
// one table row per solved block, every line ending in CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fileio/byte_file.h"

namespace ostrel::gridding {

class MincLog {
 public:
  // Creates or truncates the log.
  void open(const std::filesystem::path& path);
  void close();
  bool is_open() const { return file_.is_open(); }

  // Sets the number text of the lines (null: the fixed-point form of REAL2CHAR).
  void set_number_text(std::string (*number_text)(float, int, int)) { number_text_ = number_text; }

  // Writes a parameter line: the label, then the value in columns 17-28 as F12.d.
  void parameter(std::string_view label, float value, int decimals);
  // The " y cell size " line, F12.4 in columns 17-28, always in the fixed-point form.
  void y_cell_size(float value);
  // The " x origin " line: the value in columns 17-28 as F12.2.
  void x_origin(double value);
  // The " y origin " line: the value in columns 15-28 as F14.2.
  void y_origin(double value);
  // The " rotation angle " line: F12.3 in columns 17-28 and a blank before CR LF.
  void rotation_angle(float value);
  // An empty line and the block table header.
  void block_header();
  // One block table row.
  void block_row(int tier, int block, float first_change, float last_change, int iterations);

 private:
  void write(std::string_view text);
  std::string number(float value, int width, int decimals) const;
  // A position: as number() while it is a 32-bit real, else its 64-bit value in F form.
  std::string position(double value, int width, int decimals) const;
  ByteFile file_;
  std::string (*number_text_)(float, int, int) = nullptr;
};

}  // namespace ostrel::gridding

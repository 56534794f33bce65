// Reading a UBC mesh file as the console programs read it: the counts, the origin, then the
// x, y and z widths, each read in free format starting on a new line (a list may run over
// several lines, and "r*w" stands for r widths w); whatever follows the z widths (the
// extension lines of the setup program) is not read. Values are finite 32-bit reals, the
// widths above 0; a program that carries positions in 64 bits reads the origin in 64 bits. The
// setup program reads the same file by rules of its own (ubc/setup_mesh_reader.h).
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/mesh.h"

namespace ostrel::ubc {

// Reads the file step by step, so that a program can say which list could not be held.
// Every failure to read throws Failure with the file and line, its text naming the file as
// the user gave it, e.g. "cannot read the mesh file 'mesh', line 3: 'x' is not a real number".
class MeshFileReader {
 public:
  enum class Origin { bits_32, bits_64 };
  MeshFileReader(const std::filesystem::path& path, std::string name,
                 Origin origin = Origin::bits_32);
  MeshFileReader(const MeshFileReader&) = delete;
  MeshFileReader& operator=(const MeshFileReader&) = delete;

  // Reads the counts and the origin; a count below 1 is refused.
  void read_counts_and_origin();
  // Reads the widths of the next axis: x, then y, then z; a width of 0 or below is refused
  // at its line. A list is held as it is read, so a count far beyond what the file holds
  // ends at its end, not at an allocation; a list that cannot be held throws std::bad_alloc.
  void read_widths();
  // Returns the mesh read.
  Mesh32 take() && { return std::move(mesh_); }
  // The origin as read: in 64 bits when so asked, a northing of 8500200.5 being no 32-bit
  // real.
  const std::array<double, 3>& origin() const { return origin_; }

 private:
  [[noreturn]] void fail(const std::string& why) const;

  std::filesystem::path path_;
  std::string name_;
  fortio::InputText input_;
  fortio::BufferLines lines_;
  fortio::ListReader reader_;
  std::int32_t counts_[3] = {0, 0, 0};
  int axes_read_ = 0;
  Origin origin_bits_;
  std::array<double, 3> origin_ = {0, 0, 0};
  Mesh32 mesh_;
};

// Reads the whole mesh. Throws Failure (FileError when the file cannot be read), and
// std::bad_alloc when a width list cannot be held.
Mesh32 read_mesh_file(const std::filesystem::path& path, std::string name);

// The 32-bit real as the 64-bit value of its shortest decimal text: 0.1f gives 0.1.
double decimal_value(float value);

// Reads the whole mesh with its positions in 64 bits: the origin as the file gives it, and
// each width, read as a 32-bit real, held as its shortest decimal text (0.1 as 0.1), so that
// nodes summed from them fall on the decimal positions they stand for. Throws as above.
Mesh read_mesh_file_64(const std::filesystem::path& path, std::string name);

}  // namespace ostrel::ubc

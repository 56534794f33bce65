// Reading a UBC mesh file as the console programs read it: the counts, the origin, then the
// x, y and z widths, each read in free format starting on a new line (a list may run over
// several lines, and "r*w" stands for r widths w); whatever follows the z widths (the
// extension lines of the setup program) is not read. Values are finite reals within the
// range of a 32-bit real, the widths above 0. The setup program reads the same file by rules of its
// own (ubc/setup_mesh_reader.h).
#pragma once

#include <filesystem>
#include <string>

#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/mesh.h"

namespace ostrel::ubc {

// Reads the file step by step, so that a program can say which list could not be held.
// Every failure to read throws Failure with the file and line, its text naming the file as
// the user gave it, e.g. "cannot read the mesh file 'mesh', line 3: 'x' is not a real number".
// Read into 64-bit reals, the values are those of the text (an origin at a UTM northing
// keeps its fraction) and still must lie within the range of a 32-bit real.
template <class Real>
class BasicMeshFileReader {
 public:
  BasicMeshFileReader(const std::filesystem::path& path, std::string name);
  BasicMeshFileReader(const BasicMeshFileReader&) = delete;
  BasicMeshFileReader& operator=(const BasicMeshFileReader&) = delete;

  // Reads the counts and the origin; a count below 1 is refused.
  void read_counts_and_origin();
  // Reads the widths of the next axis: x, then y, then z; a width of 0 or below is refused
  // at its line. A list is held as it is read, so a count far beyond what the file holds
  // ends at its end, not at an allocation; a list that cannot be held throws std::bad_alloc.
  void read_widths();
  // Returns the mesh read.
  BasicMesh<Real> take() && { return std::move(mesh_); }

 private:
  [[noreturn]] void fail(const std::string& why) const;

  std::filesystem::path path_;
  std::string name_;
  fortio::InputText input_;
  fortio::BufferLines lines_;
  fortio::ListReader reader_;
  std::int32_t counts_[3] = {0, 0, 0};
  int axes_read_ = 0;
  BasicMesh<Real> mesh_;
};

using MeshFileReader = BasicMeshFileReader<float>;
using MeshFileReader64 = BasicMeshFileReader<double>;

// Reads the whole mesh. Throws Failure (FileError when the file cannot be read), and
// std::bad_alloc when a width list cannot be held.
Mesh32 read_mesh_file(const std::filesystem::path& path, std::string name);

// Reads the whole mesh with its origin and widths in 64 bits, as the text gives them, so that
// nodes summed from them fall on the decimal positions they stand for. Throws as above.
Mesh read_mesh_file_64(const std::filesystem::path& path, std::string name);

// The 32-bit real as the 64-bit value of its shortest decimal text: 0.1f gives 0.1.
double decimal_value(float value);

}  // namespace ostrel::ubc

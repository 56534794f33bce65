/*
 * Reads a UBC mesh file into a BasicMesh of 32- or 64-bit reals through a list reader that keeps
 * track of the current line. The steps must come in order: read_counts_and_origin fills the
 * counts, then each read_widths call takes the next axis and reads as many widths as its count
 * gives, and take moves the mesh out. Every read error is rethrown through fail, which adds the
 * user's name for the file and the reader's current line.
 */
#include "ubc/mesh_file_reader.h"

#include <charconv>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "common/number_format.h"
#include "failure/failure.h"

namespace ostrel::ubc {

template <class Real>
BasicMeshFileReader<Real>::BasicMeshFileReader(const std::filesystem::path& path, std::string name)
    : path_(path),
      name_(std::move(name)),
      input_(path),
      lines_(input_.view()),
      reader_(lines_,
              std::is_same_v<Real, float> ? fortio::Reals::finite : fortio::Reals::finite_32) {}

template <class Real>
void BasicMeshFileReader<Real>::fail(const std::string& why) const {
  throw Failure("cannot read the mesh file '" + name_ + "', line " +
                    std::to_string(reader_.line_number()) + ": " + why,
                path_, reader_.line_number());
}

template <class Real>
void BasicMeshFileReader<Real>::read_counts_and_origin() {
  std::int32_t& nx = counts_[0];
  std::int32_t& ny = counts_[1];
  std::int32_t& nz = counts_[2];
  try {
    reader_.read_values(nx, ny, nz);
    // Checked before the origin is read, so that the message names the counts' line.
    if (nx < 1 || ny < 1 || nz < 1)
      fail("the cell counts must be at least 1, not " + std::to_string(nx) + " " +
           std::to_string(ny) + " " + std::to_string(nz));
    reader_.read_values(mesh_.x0, mesh_.y0, mesh_.z0);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
}

template <class Real>
void BasicMeshFileReader<Real>::read_widths() {
  std::vector<Real>* lists[] = {&mesh_.x_widths, &mesh_.y_widths, &mesh_.z_widths};
  // Each call advances the counter, so the first call reads x, the second y and the third z.
  const int axis = axes_read_++;
  // A cell of no width, or of a negative one, has no place in a mesh: its nodes would
  // stand still or run back, and every grid and box laid on them would be wrong.
  const auto refusal = [letter = "xyz"[axis]](Real width) {
    if (width > 0) return std::string();
    return std::string("the ") + letter + " cell widths must be above 0, not " +
           general_text(width);
  };
  try {
    reader_.read(*lists[axis], static_cast<std::size_t>(counts_[axis]), refusal);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  } catch (const std::length_error&) {  // an absurd size
    // Rethrown as bad_alloc, so a caller meets one exception for any width list too large to hold.
    throw std::bad_alloc();
  }
}

template class BasicMeshFileReader<float>;
template class BasicMeshFileReader<double>;

Mesh32 read_mesh_file(const std::filesystem::path& path, std::string name) {
  MeshFileReader reader(path, std::move(name));
  reader.read_counts_and_origin();
  for (int axis = 0; axis < 3; ++axis) reader.read_widths();
  // take works only on an rvalue, so the reader has to be moved for the mesh to leave it.
  return std::move(reader).take();
}

Mesh read_mesh_file_64(const std::filesystem::path& path, std::string name) {
  MeshFileReader64 reader(path, std::move(name));
  reader.read_counts_and_origin();
  for (int axis = 0; axis < 3; ++axis) reader.read_widths();
  return std::move(reader).take();
}

// The shortest text that reads back as the float, parsed again as a double: 0.1f becomes "0.1" and
// so 0.1, not the float's binary value. If parsing fails, the float's own value is kept.
double decimal_value(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double wide = value;
  std::from_chars(text, written.ptr, wide);
  return wide;
}

}  // namespace ostrel::ubc

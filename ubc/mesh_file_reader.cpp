#include "ubc/mesh_file_reader.h"

#include <charconv>
#include <new>
#include <stdexcept>

#include "common/number_format.h"
#include "failure/failure.h"

namespace ostrel::ubc {

MeshFileReader::MeshFileReader(const std::filesystem::path& path, std::string name, Origin origin)
    : path_(path),
      name_(std::move(name)),
      input_(path),
      lines_(input_.view()),
      // Read in 64 bits, the origin is still refused where no 32-bit real holds it (1e39).
      reader_(lines_, origin == Origin::bits_64 ? fortio::Reals::finite_32 : fortio::Reals::finite),
      origin_bits_(origin) {}

void MeshFileReader::fail(const std::string& why) const {
  throw Failure("cannot read the mesh file '" + name_ + "', line " +
                    std::to_string(reader_.line_number()) + ": " + why,
                path_, reader_.line_number());
}

void MeshFileReader::read_counts_and_origin() {
  std::int32_t& nx = counts_[0];
  std::int32_t& ny = counts_[1];
  std::int32_t& nz = counts_[2];
  try {
    reader_.read_values(nx, ny, nz);
    // Checked before the origin is read, so that the message names the counts' line.
    if (nx < 1 || ny < 1 || nz < 1)
      fail("the cell counts must be at least 1, not " + std::to_string(nx) + " " +
           std::to_string(ny) + " " + std::to_string(nz));
    if (origin_bits_ == Origin::bits_64) {
      reader_.read_values(origin_[0], origin_[1], origin_[2]);
      mesh_.x0 = static_cast<float>(origin_[0]);
      mesh_.y0 = static_cast<float>(origin_[1]);
      mesh_.z0 = static_cast<float>(origin_[2]);
    } else {
      reader_.read_values(mesh_.x0, mesh_.y0, mesh_.z0);
      origin_ = {mesh_.x0, mesh_.y0, mesh_.z0};
    }
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
}

void MeshFileReader::read_widths() {
  std::vector<float>* lists[] = {&mesh_.x_widths, &mesh_.y_widths, &mesh_.z_widths};
  const int axis = axes_read_++;
  // A cell of no width, or of a negative one, has no place in a mesh: its nodes would
  // stand still or run back, and every grid and box laid on them would be wrong.
  const auto refusal = [letter = "xyz"[axis]](float width) {
    if (width > 0) return std::string();
    return std::string("the ") + letter + " cell widths must be above 0, not " +
           general_text(width);
  };
  try {
    reader_.read(*lists[axis], static_cast<std::size_t>(counts_[axis]), refusal);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  } catch (const std::length_error&) {  // an absurd size
    throw std::bad_alloc();
  }
}

Mesh32 read_mesh_file(const std::filesystem::path& path, std::string name) {
  MeshFileReader reader(path, std::move(name));
  reader.read_counts_and_origin();
  for (int axis = 0; axis < 3; ++axis) reader.read_widths();
  return std::move(reader).take();
}

double decimal_value(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double wide = value;
  std::from_chars(text, written.ptr, wide);
  return wide;
}

namespace {

std::vector<double> decimal_values(const std::vector<float>& values) {
  std::vector<double> wide;
  wide.reserve(values.size());
  for (const float value : values) wide.push_back(decimal_value(value));
  return wide;
}

}  // namespace

Mesh read_mesh_file_64(const std::filesystem::path& path, std::string name) {
  MeshFileReader reader(path, std::move(name), MeshFileReader::Origin::bits_64);
  reader.read_counts_and_origin();
  for (int axis = 0; axis < 3; ++axis) reader.read_widths();
  const std::array<double, 3> origin = reader.origin();
  const Mesh32 narrow = std::move(reader).take();
  return {origin[0],
          origin[1],
          origin[2],
          decimal_values(narrow.x_widths),
          decimal_values(narrow.y_widths),
          decimal_values(narrow.z_widths)};
}

}  // namespace ostrel::ubc

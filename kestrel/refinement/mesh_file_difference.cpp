#include "kestrel/refinement/mesh_file_difference.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>

#include "common/number_format.h"
#include "failure/failure.h"
#include "fileio/text_file.h"
#include "ubc/mesh_file_writer.h"
#include "ubc/setup_mesh_reader.h"

namespace ostrel::kestrel {
namespace {

// To the centimetre, without trailing zeros: "300", "550.25".
std::string coordinate(double value) { return general_text(std::round(value * 100) / 100); }

double extent(const std::vector<double>& widths) {
  return std::accumulate(widths.begin(), widths.end(), 0.0);
}

// "5 x 5 x 9 cells over x 300 to 550, y 400 to 650 and z 0 to -500".
std::string cells_of(const ubc::Mesh& m) {
  return integer_text(m.nx()) + " x " + integer_text(m.ny()) + " x " + integer_text(m.nz()) +
         " cells over x " + coordinate(m.x0) + " to " + coordinate(m.x0 + extent(m.x_widths)) +
         ", y " + coordinate(m.y0) + " to " + coordinate(m.y0 + extent(m.y_widths)) + " and z " +
         coordinate(m.z0) + " to " + coordinate(m.z0 - extent(m.z_widths));
}

// Within a millimetre, the same cells, whatever digits the writer of the file gave them (a
// padded origin summed in 32 bits lay a tenth of a millimetre off).
constexpr double same_within = 0.001;

bool same_cells(const ubc::Mesh& a, const ubc::Mesh& b) {
  const auto near = [](double p, double q) { return std::abs(p - q) <= same_within; };
  const auto widths = [&](const std::vector<double>& p, const std::vector<double>& q) {
    return p.size() == q.size() && std::equal(p.begin(), p.end(), q.begin(), near);
  };
  return near(a.x0, b.x0) && near(a.y0, b.y0) && near(a.z0, b.z0) &&
         widths(a.x_widths, b.x_widths) && widths(a.y_widths, b.y_widths) &&
         widths(a.z_widths, b.z_widths);
}

// The reason of a reading failure without the reader's head: what follows its line end.
std::string reason_of(const Failure& failure) {
  const std::string text = failure.what();
  const auto end = text.find('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

}  // namespace

std::string mesh_file_difference(const std::filesystem::path& path, std::string_view name,
                                 const ubc::Mesh& expected, std::string_view expected_name) {
  const std::string named(name);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return named + " is missing";
  ubc::Mesh there;
  try {
    TextFile file(path);
    there = ubc::read_setup_mesh_cells(file, path);
  } catch (const Failure& failure) {
    return named + " cannot be read: " + reason_of(failure);
  }
  // As written: the widths of a run are its first width, each to four decimals.
  TextFile text = TextFile::from_text(ubc::mesh_file_text(expected, ubc::MeshNumbers::run_lengths));
  const ubc::Mesh written = ubc::read_setup_mesh_cells(text, path);
  if (same_cells(there, written)) return {};
  const std::string cells = cells_of(there);
  const std::string other(expected_name);
  if (cells == cells_of(written))
    return named + " has " + cells + " with other cell widths than " + other;
  return named + " has " + cells + ", " + other + " " + cells_of(written);
}

}  // namespace ostrel::kestrel

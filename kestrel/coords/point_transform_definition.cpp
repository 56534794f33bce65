#include "kestrel/coords/point_transform_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "common/number_format.h"
#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"

namespace ostrel::kestrel {

namespace {

constexpr double degrees_per_radian = 57.29577951;

// Returns an extent in cells, rounded with halves to even and kept within 32 bits.
int32_t cells_in(double extent, double width) {
  const double cells = std::nearbyint(extent / width);
  if (!(cells > -2147483648.0)) return cells < 0 ? INT32_MIN : 0;
  return cells < 2147483647.0 ? static_cast<int32_t>(cells) : INT32_MAX;
}

bool invertible_scale(double scale) { return std::isfinite(scale) && scale != 0; }

constexpr double radians_per_degree = std::numbers::pi / 180;

// True when the transform turns every direction by its rotation: both scales the same
// positive number.
bool turns_as_a_rotation(const point_transform_definition& t) {
  return t.x_scale == t.y_scale && t.x_scale > 0;
}

// Carries a direction (x, y) on the map into the mesh's axes: the map-to-mesh mapping without
// its shifts. Returns false, leaving it, when the transform cannot be inverted.
bool direction_in_mesh(point_transform_definition t, double& x, double& y) {
  t.x_source_origin = t.y_source_origin = t.x_target_origin = t.y_target_origin = 0;
  return transform_point(t, map_to_mesh, x, y) == 0;
}

// The bounds of the box's four corners moved in the direction given; a corner that cannot
// be moved stays where it is.
transformed_box corner_bounds(double x1, double x2, double y1, double y2,
                              const point_transform_definition& t, int direction) {
  const double corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
  transformed_box box;
  for (int i = 0; i < 4; ++i) {
    double x = corners[i][0], y = corners[i][1];
    transform_point(t, direction, x, y);
    box.x_min = i == 0 ? x : std::min(box.x_min, x);
    box.x_max = i == 0 ? x : std::max(box.x_max, x);
    box.y_min = i == 0 ? y : std::min(box.y_min, y);
    box.y_max = i == 0 ? y : std::max(box.y_max, y);
  }
  return box;
}

// Moves a bound down onto the cell grid through the origin.
double snap_to_cells(double bound, double origin, double width) {
  return std::floor((bound - origin) / width) * width + origin;
}

}  // namespace

void reset_point_transform_definition(point_transform_definition& record) {
  record = point_transform_definition{};
}

void write_point_transform_definition(std::string& out, const point_transform_definition& t) {
  // Each number in the signed general form followed by a blank, as a print statement writes.
  const auto line = [&out](std::initializer_list<double> values) {
    for (double value : values) out += signed_general_text(value) + " ";
    out += "\r\n";
  };
  line({t.rotation, t.further_values[0], t.further_values[1]});
  line({t.x_source_origin, t.x_scale, t.x_target_origin, t.x_reference_1, t.x_reference_2});
  line({t.y_source_origin, t.y_scale, t.y_target_origin, t.y_reference_1, t.y_reference_2});
}

void read_point_transform_definition(TextFile& file, int& line_count, point_transform_definition& t,
                                     point_transformer* transformer) {
  // Fields of each line in order; a line with fewer numbers leaves the rest alone.
  double* const lines[3][5] = {
      {&t.rotation, &t.further_values[0], &t.further_values[1], nullptr, nullptr},
      {&t.x_source_origin, &t.x_scale, &t.x_target_origin, &t.x_reference_1, &t.x_reference_2},
      {&t.y_source_origin, &t.y_scale, &t.y_target_origin, &t.y_reference_1, &t.y_reference_2},
  };
  for (const auto& fields : lines) {
    std::string text = read_line_if_not_eof(file);
    ++line_count;
    *fields[0] = leading_value(next_token(text));
    for (int i = 1; i < 5 && fields[i] && !text.empty(); ++i)
      *fields[i] = leading_value(next_token(text));
  }
  t.defined = -1;
  if (transformer) transformer->set(t);
}

rotation_terms rotation_terms_of(double rotation) {
  // The rotation is handled as a 32-bit real, and so are its sine and cosine. The terms
  // pass through volatile 32-bit variables: g++ 12 at -O2, merging sin and cos into one
  // sincos call, has been seen to drop the rounding to 32 bits otherwise.
  const double angle = static_cast<float>(rotation) / degrees_per_radian;
  volatile float c = static_cast<float>(std::cos(angle));
  volatile float s = static_cast<float>(std::sin(angle));
  rotation_terms terms;
  terms.c = c;
  terms.s = s;
  return terms;
}

int transform_point(const point_transform_definition& t, int direction, double& x, double& y) {
  const auto [c, s] = rotation_terms_of(t.rotation);
  if (direction == mesh_to_map) {
    const double X = (x - t.x_source_origin) * t.x_scale, Y = (y - t.y_source_origin) * t.y_scale;
    x = X * c + Y * s + t.x_target_origin;
    y = -X * s + Y * c + t.y_target_origin;
    return 0;
  }
  if (direction != map_to_mesh || !invertible_scale(t.x_scale) || !invertible_scale(t.y_scale))
    return -1;
  // The two 32-bit terms need not be a rotation exactly: divide by their determinant.
  const double U = x - t.x_target_origin, V = y - t.y_target_origin;
  const double determinant = c * c + s * s;
  x = (c * U - s * V) / determinant / t.x_scale + t.x_source_origin;
  y = (s * U + c * V) / determinant / t.y_scale + t.y_source_origin;
  return 0;
}

double mesh_azimuth(const point_transform_definition& t, double map_azimuth) {
  if (!t.is_defined()) return map_azimuth;
  if (turns_as_a_rotation(t)) return map_azimuth - t.rotation;
  // A mirrored or stretched grid: the direction goes through the map-to-mesh mapping.
  double x = std::sin(map_azimuth * radians_per_degree);
  double y = std::cos(map_azimuth * radians_per_degree);
  if (!direction_in_mesh(t, x, y)) return map_azimuth;
  return std::atan2(x, y) / radians_per_degree;
}

horizontal_vector mesh_components(const point_transform_definition& t, double east, double north) {
  if (!t.is_defined()) return {east, north};
  if (turns_as_a_rotation(t)) {
    // The exact rotation, as mesh_azimuth takes it.
    const double r = t.rotation * radians_per_degree;
    const double c = std::cos(r), s = std::sin(r);
    return {east * c - north * s, east * s + north * c};
  }
  double x = east, y = north;
  if (!direction_in_mesh(t, x, y)) return {east, north};
  const double length = std::hypot(x, y);
  if (!(length > 0)) return {0, 0};
  const double kept = std::hypot(east, north) / length;
  return {x * kept, y * kept};
}

bool turns_directions(const point_transform_definition& t) {
  return t.is_defined() && (!turns_as_a_rotation(t) || std::fmod(t.rotation, 360.0) != 0);
}

transformed_box transform_points_with_bounds(double x1, double x2, double y1, double y2,
                                             double cell_width_x, double cell_width_y,
                                             const point_transform_definition& t, bool snap) {
  transformed_box box = corner_bounds(x1, x2, y1, y2, t, mesh_to_map);
  if (!(cell_width_x > 0) || !(cell_width_y > 0)) return box;

  if (snap) {
    box.x_min = snap_to_cells(box.x_min, t.x_target_origin, cell_width_x);
    box.x_max = snap_to_cells(box.x_max, t.x_target_origin, cell_width_x);
    box.y_min = snap_to_cells(box.y_min, t.y_target_origin, cell_width_y);
    box.y_max = snap_to_cells(box.y_max, t.y_target_origin, cell_width_y);
  }
  box.cell_count_x = cells_in(box.x_max - box.x_min, cell_width_x);
  box.cell_count_y = cells_in(box.y_max - box.y_min, cell_width_y);
  return box;
}

transformed_box map_box_in_mesh(double x1, double x2, double y1, double y2,
                                const point_transform_definition& t) {
  return corner_bounds(x1, x2, y1, y2, t, map_to_mesh);
}

}  // namespace ostrel::kestrel

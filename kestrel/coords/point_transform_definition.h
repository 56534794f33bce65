// The local-to-map point transform of an inversion: a shift, a scale and a rotation that
// carry the survey's own x and y onto the map grid of its grids and images. The record is
// stored as the "[Coordinate transform]" block of the inversion definition file.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/text_file.h"

namespace ostrel::kestrel {

// A point transform. A point (x, y) maps to (X c + Y s + x target, -X s + Y c + y target),
// with X = (x - x source) * x scale, Y = (y - y source) * y scale and c, s the cosine and
// sine of the rotation.
struct point_transform_definition {
  int16_t defined = 0;                  // -1 when a transform is defined, 0 when not
  double rotation = 0;                  // degrees
  double component_values[2] = {0, 0};  // kept for the point-transform component, not stored
  double x_scale = 1;
  double y_scale = 1;
  double x_source_origin = 0;  // subtracted before scaling
  double y_source_origin = 0;
  double x_target_origin = 0;  // added after the rotation
  double y_target_origin = 0;
  int32_t component_code = 0;  // kept for the point-transform component, not stored
  double x_reference_1 = 0;    // reference values used only by the component
  double y_reference_1 = 0;
  double x_reference_2 = 0;
  double y_reference_2 = 0;
  double further_values[2] = {0, 0};  // stored after the rotation, used only by the component

  bool is_defined() const { return defined != 0; }
  friend bool operator==(const point_transform_definition&,
                         const point_transform_definition&) = default;
};

// The directions of transform_point: from the map into the mesh's local frame (the
// locations of observed data), and from the mesh onto the map (the record's formula).
inline constexpr int map_to_mesh = 1;
inline constexpr int mesh_to_map = -1;

// The cosine and sine of a rotation in degrees, each held as a 32-bit real.
struct rotation_terms {
  double c = 1, s = 0;
};
rotation_terms rotation_terms_of(double rotation);

// Moves the point through the record: mesh_to_map applies the record's formula,
// map_to_mesh its exact inverse. Returns 0; -1, leaving the point as it was, for another
// direction or a record that cannot be inverted (a scale of 0 or not finite).
int transform_point(const point_transform_definition& record, int direction, double& x, double& y);

// The point-transform component as the definition files and the window see it: set checks
// and keeps a record (and may clear its defined flag), reset clears one, prepare readies a
// working copy before points go through it, transform_point moves one point.
class point_transformer {
 public:
  virtual ~point_transformer() = default;
  virtual void set(point_transform_definition& record) = 0;
  virtual void reset(point_transform_definition& record) = 0;
  virtual void prepare(int /*mode*/, point_transform_definition& /*record*/) {}
  virtual int transform_point(const point_transform_definition& record, int direction, double& x,
                              double& y) {
    return kestrel::transform_point(record, direction, x, y);
  }
};

// Returns the cleared record: not defined, no rotation, unit scales, zero origins.
void reset_point_transform_definition(point_transform_definition& record);

// Appends the three number lines of the "[Coordinate transform]" block (the caller writes
// the heading line), each number in the signed general form followed by a blank, lines
// ended by CR LF.
void write_point_transform_definition(std::string& out, const point_transform_definition& record);

// Reads the three number lines of the block from the file (the caller has found the
// heading line), adding one to the line counter for each line. A line with fewer numbers
// leaves the missing fields as they were. The record is marked defined, since the block is
// written only for a defined transform, and is then handed to the component's set
// operation when one is given.
void read_point_transform_definition(TextFile& file, int& line_count,
                                     point_transform_definition& record,
                                     point_transformer* transformer = nullptr);

// Returns the azimuth in the mesh's axes (degrees clockwise from the mesh's +y towards its
// +x) of a direction whose azimuth on the map is `map_azimuth` (degrees clockwise from
// north), carried as the stations are carried from the map into the mesh: the map azimuth
// less the rotation when both scales are the same positive number. The record's formula
// puts the mesh's +y at map azimuth +rotation, so a field of declination 15 on a grid
// rotated 30 points at -15 in the mesh's axes. Without a defined transform the map azimuth.
double mesh_azimuth(const point_transform_definition& record, double map_azimuth);

// A horizontal vector by its components along two axes.
struct horizontal_vector {
  double x = 0, y = 0;
};

// Returns the components in the mesh's axes of a horizontal vector (a field reading) whose
// components on the map are east and north: its direction goes as mesh_azimuth carries a
// direction, its length stays. A mirrored grid mirrors it. Without a defined transform the
// map's components.
horizontal_vector mesh_components(const point_transform_definition& record, double east,
                                  double north);

// True when the transform carries some direction of the map to another in the mesh: it is
// defined and turns (by other than whole turns), mirrors or scales x and y unequally.
bool turns_directions(const point_transform_definition& record);

// The bounds of a box whose four corners went through the transform.
struct transformed_box {
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  int32_t cell_count_x = 0, cell_count_y = 0;
};

// Returns the bounds of the box (x1..x2, y1..y2) carried through the record's transform;
// with snap set, each bound moves down onto the cell grid through the target origin. The
// cell counts are the bounds' extents in cells, 0 when a cell width is not above 0 (the
// bounds are then left unsnapped).
transformed_box transform_points_with_bounds(double x1, double x2, double y1, double y2,
                                             double cell_width_x, double cell_width_y,
                                             const point_transform_definition& record, bool snap);

// Returns the bounds in the mesh's axes of a box on the map (x1..x2, y1..y2): its four
// corners carried into the mesh as the stations are (no cells counted). A record that
// cannot be inverted leaves the box as it is.
transformed_box map_box_in_mesh(double x1, double x2, double y1, double y2,
                                const point_transform_definition& record);

}  // namespace ostrel::kestrel

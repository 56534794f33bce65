#include "kestrel/inversion/mesh_limits_from_data.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/datasources/location_file_reader.h"
#include "kestrel/definition/definition_loading.h"
#include "kestrel/images/image_definition.h"
#include "numlib/grid_reading.h"

namespace ostrel::kestrel {
namespace {

constexpr int observed_slot = 0, topography_slot = 1, observed_grid_slot = 2;

// v rounded to the nearest whole number, halves to even.
double rounded(double v) { return std::nearbyint(v); }

// Moves the limits out onto the grid of cell size d so that they hold the values between
// them; with `strictly`, each limit lies beyond its value by a part of a cell at least, so
// that a station on the last node is not left outside the cells that take data (their
// range holds its west node and stops short of its east one).
void move_out(double& minimum, double& maximum, double d, bool strictly) {
  if (!(d > 0) || !std::isfinite(minimum) || !std::isfinite(maximum)) return;
  double low = std::floor(minimum / d) * d;
  double high = std::ceil(maximum / d) * d;
  if (strictly && !(low < minimum)) low -= d;
  if (strictly && !(high > maximum)) high += d;
  minimum = low;
  maximum = high;
}

struct data_extent {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double minimum = 0, maximum = 0, mean = 0;
  double cell_x = 0, cell_y = 0;  // of a grid
};

int grid_extent(const std::string& file, const inversion_definition& d, data_extent& e,
                Prompt& prompt) {
  images::IntHeader ih{};
  images::RealHeader rh{};
  images::GridWindow window;
  // The window's temporary grid goes however the reading ends.
  struct temporary_grid {
    std::string name;
    ~temporary_grid() { images::delete_temporary_image_files(name); }
  } grid;
  std::string& subset = grid.name;
  if (images::read_grid_header(file, subset, ih, rh, window, 1, 1, prompt) != 0) {
    prompt.show_message("There was an error reading the grid file");
    return -1;
  }
  std::int32_t status = 0;
  double deviation = 0;
  numlib::GRDSTAT(subset.c_str(), static_cast<std::int32_t>(subset.size()), ih.data(), rh.data(),
                  e.minimum, e.maximum, e.mean, deviation, status);
  images::delete_temporary_image_files(subset);
  if (status != 0) {
    prompt.show_message("There was an error calculating the grid file statistics");
    return -1;
  }
  e.x1 = window.x1;
  e.x2 = window.x2;
  e.y1 = window.y1;
  e.y2 = window.y2;
  e.cell_x = rh[4];
  e.cell_y = rh[5];
  // The grid's nodes go into the mesh's axes as stations do: its corners bound them there.
  if (d.point_transform.is_defined()) {
    const transformed_box box = map_box_in_mesh(e.x1, e.x2, e.y1, e.y2, d.point_transform);
    e.x1 = box.x_min;
    e.x2 = box.x_max;
    e.y1 = box.y_min;
    e.y2 = box.y_max;
  }
  return 0;
}

int point_extent(int slot, const inversion_definition& d, data_extent& e, Prompt& prompt,
                 Progress& progress) {
  const int c = slot == topography_slot ? 1 : 0;
  location_file_request request;
  request.file = d.data_files[static_cast<std::size_t>(slot)];
  request.first_line = d.first_data_line[c];
  // Every record: the limits must hold every station, the last of each line included.
  request.step = 1;
  request.columns.x = d.x_column[c];
  request.columns.y = d.y_column[c];
  // The value is read as the third coordinate: its range and average come back with it.
  request.columns.z = slot == topography_slot ? d.z_column[1] : d.data_columns[0];
  if (d.point_transform.is_defined()) {
    const point_transform_definition transform = d.point_transform;
    request.options.transform = [transform](double& x, double& y) {
      transform_point(transform, map_to_mesh, x, y);
    };
  }
  location_file_points points;
  progress.set_busy(true);
  const int status = read_locations_file(request, count_only_pass, points, prompt);
  progress.set_busy(false);
  if (status != 0) return -1;
  if (points.count <= 0) return 1;
  e.x1 = points.extents.x_min;
  e.x2 = points.extents.x_max;
  e.y1 = points.extents.y_min;
  e.y2 = points.extents.y_max;
  e.minimum = points.extents.z_min;
  e.maximum = points.extents.z_max;
  e.mean = points.z_average;
  return 0;
}

int set_limits(int Index, mesh_limits_request& r, mesh_limits_result& result, Prompt& prompt,
               Progress& progress) {
  const inversion_definition& d = r.current;
  const int slot =
      Index == 1 ? topography_slot : (d.data_file_type == 1 ? observed_grid_slot : observed_slot);
  if (check_file_definitions(slot, r.boxes, r.current, prompt, r.services) != 0) return -1;
  const std::string& file = d.data_files[static_cast<std::size_t>(slot)];
  const bool grid =
      slot == observed_grid_slot ||
      (slot == topography_slot && r.services.is_grid_or_image && r.services.is_grid_or_image(file));
  data_extent e;
  const int status =
      grid ? grid_extent(file, d, e, prompt) : point_extent(slot, d, e, prompt, progress);
  if (status == 1) {
    prompt.show_message("No point could be read from the file " + file_name_of_path(file) +
                        ": check its first data line and its X and Y columns");
    return -1;
  }
  if (status != 0) return -1;
  if (Index == 0) {
    result.regional_field = e.mean;
    result.regional_field_text = format_number(e.mean, "0.0");
  }

  // The limits are worked out from the mesh the window shows (its method, cell sizes and
  // the other ranges), not from the definition file read last; the loaded copy takes that
  // mesh first, so that loading it back changes only the ranges set here.
  inversion_definition& l = r.loaded;
  copy_mesh_group(r.current, l);
  if (Index == 0) {
    if (grid) {
      if (l.cell_size[axis_x] < e.cell_x) l.cell_size[axis_x] = e.cell_x;
      if (l.cell_size[axis_y] < e.cell_y) l.cell_size[axis_y] = e.cell_y;
    }
    move_out(e.x1, e.x2, l.cell_size[axis_x], !grid);
    move_out(e.y1, e.y2, l.cell_size[axis_y], !grid);
    l.range_min[axis_x] = e.x1;
    l.range_max[axis_x] = e.x2;
    l.range_min[axis_y] = e.y1;
    l.range_max[axis_y] = e.y2;
  } else {
    const double dz = l.cell_size[axis_z];
    move_out(e.minimum, e.maximum, dz, false);
    if (d.inversion_method == inversion_method::corvex) {
      l.range_min[axis_z] = e.maximum - e.minimum;
      l.range_max[axis_z] = 0;
    } else {
      l.range_min[axis_z] = e.minimum + d.elevation_offsets[1];
      l.range_max[axis_z] = e.maximum + d.elevation_offsets[1];
    }
    double depth = std::min({(l.range_max[axis_x] - l.range_min[axis_x]) / 4,
                             (l.range_max[axis_y] - l.range_min[axis_y]) / 4, 3000.0});
    if (dz > 0) depth = rounded(depth / dz) * dz;
    if (-depth < l.range_min[axis_z]) l.range_min[axis_z] = -depth;
  }

  if (r.load_mesh_group) {
    r.load_mesh_group();
  } else {
    for (int axis = axis_x; axis <= axis_z; ++axis) {
      r.current.range_min[axis] = l.range_min[axis];
      r.current.range_max[axis] = l.range_max[axis];
      r.current.cell_size[axis] = l.cell_size[axis];
    }
  }
  return 0;
}

}  // namespace

int Command_set_limits_from_file_Click(int Index, mesh_limits_request& request,
                                       mesh_limits_result& result, Prompt& prompt,
                                       Progress& progress) {
  try {
    return set_limits(Index, request, result, prompt, progress);
  } catch (const std::exception& error) {
    prompt.show_message(std::string("An error occured while setting the limits: ") +
                        describe_exception(error));
    return -1;
  }
}

}  // namespace ostrel::kestrel

#include "kestrel/observations/observed_data_processing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "common/error_message.h"
#include "common/no_data_values.h"
#include "common/number_format.h"
#include "failure/failure.h"
#include "kestrel/datasources/location_file_reader.h"
#include "kestrel/topography/mesh_topography.h"
#include "numlib/cell_interpolation.h"
#include "numlib/grid_reading.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view kSetupError = "An error occurred while setting up the inversion data: ";
constexpr std::string_view kFewData = "Warning: The number of inversion data defined is only ";
constexpr double kLowest = -1.0E30;

// Node indices (1-based) bounding the data region of one axis: [first, last).
struct region {
  int first = 1, last = 1;
};

// Finds the interval of a value among ascending nodes as std::upper_bound does, starting
// from a guess out of a table of even steps over the nodes and walking to the answer, so
// millions of points cost a few comparisons each instead of a search.
class node_locator {
 public:
  explicit node_locator(const std::vector<double>& nodes) : nodes_(nodes) {
    if (nodes.size() < 2 || !(nodes.back() > nodes.front())) return;
    const std::size_t steps = 4 * nodes.size();
    to_step_ = static_cast<double>(steps) / (nodes.back() - nodes.front());
    if (!std::isfinite(to_step_)) return;
    first_at_.resize(steps);
    for (std::size_t k = 0; k < steps; ++k) {
      const double low = nodes.front() + static_cast<double>(k) / to_step_;
      first_at_[k] = static_cast<std::size_t>(std::upper_bound(nodes.begin(), nodes.end(), low) -
                                              nodes.begin());
    }
  }

  // Returns the number of nodes at or below v.
  std::size_t upper_bound(double v) const {
    if (first_at_.empty() || !std::isfinite(v))
      return static_cast<std::size_t>(std::upper_bound(nodes_.begin(), nodes_.end(), v) -
                                      nodes_.begin());
    const double step =
        std::clamp((v - nodes_.front()) * to_step_, 0.0, static_cast<double>(first_at_.size() - 1));
    std::size_t i = first_at_[static_cast<std::size_t>(step)];
    while (i < nodes_.size() && nodes_[i] <= v) ++i;
    while (i > 0 && nodes_[i - 1] > v) --i;
    return i;
  }

 private:
  const std::vector<double>& nodes_;
  double to_step_ = 0;
  std::vector<std::size_t> first_at_;
};

// The working copy of the definition's point transform, readied for moving points.
struct working_transform {
  point_transform_definition record;
  point_transformer* transformer = nullptr;

  bool defined() const { return record.is_defined(); }
  void move(int direction, double& x, double& y) const {
    if (!defined()) return;
    if (transformer)
      transformer->transform_point(record, direction, x, y);
    else
      transform_point(record, direction, x, y);
  }
};

working_transform make_transform(const observed_data_inputs& in) {
  working_transform t;
  t.record = in.d.point_transform;
  t.transformer = in.transformer;
  if (t.transformer && t.record.is_defined()) t.transformer->prepare(0, t.record);
  return t;
}

// Shifts of sensors raised to the minimum height.
struct shift_sum {
  long long count = 0;
  double total = 0;
};

// The shortest text of a value, as the 32-bit real it is when it is one (a grid's value).
std::string value_text(double value) {
  const auto single = static_cast<float>(value);
  return static_cast<double>(single) == value ? general_text(single) : general_text(value);
}

// True when the value is finite and a 32-bit real holds it: every number written into an
// inversion file is read back as one.
bool fits(double value) { return std::fabs(value) <= kLargestLocationNumber; }

// Why a reading turned into a datum with the base value and scale cannot be written.
std::string scaled_refusal(const inversion_definition& d, double reading, double value,
                           std::string_view place = {}) {
  return "the reading " + value_text(reading) + std::string(place) + " becomes " +
         general_text(value) + " with the base value " + general_text(d.obs_data_base_value) +
         " and the scale " + general_text(d.obs_data_scale_value) +
         ", outside the range of a 32-bit real";
}

// A value read from a column: drops the point (false) when it is no-data and no interval
// is integrated, else marks it -1.0E32.
bool take_value(double reading, float interval, double& value) {
  if (is_no_data(reading)) {
    if (interval <= 0) return false;
    value = kNoDataValue;
  } else {
    value = reading;
  }
  return true;
}

class data_placer {
 public:
  data_placer(const observed_data_inputs& in, placed_observations& data, Prompt& prompt,
              Progress& progress)
      : in_(in), d_(in.d), mesh_(in.mesh), data_(data), prompt_(prompt), progress_(progress) {
    x_tolerance_ = tolerance(d_.cell_size[0], mesh_.x_nodes);
    y_tolerance_ = tolerance(d_.cell_size[1], mesh_.y_nodes);
    // A refined mesh keeps the existing cells around the refined area, its core.
    const bool core = d_.add_mesh_padding != 0 || d_.refinement_mode == refinement_mode::refined;
    x_region_ = core ? region{mesh_.core_first[0], mesh_.core_last[0]} : region{1, mesh_.nx + 1};
    y_region_ = core ? region{mesh_.core_first[1], mesh_.core_last[1]} : region{1, mesh_.ny + 1};
    // The refined area holds its far edges: a station on the east or north edge's node (to
    // the tolerance) is kept, moved off the node as any other; its tile takes it back.
    if (d_.refinement_mode == refinement_mode::refined) {
      x_far_edge_slack_ = x_tolerance_;
      y_far_edge_slack_ = y_tolerance_;
    }
    min_height_ = d_.elevation_offsets[2];
    sensor_offset_ = d_.elevation_offsets[0];
  }

  int run(long long& readings) {
    data_.reset(mesh_.nx, mesh_.ny);
    if (d_.data_file_type == 0) {
      data_.x_tolerance = x_tolerance_;
      data_.y_tolerance = y_tolerance_;
    }
    const int status = d_.data_file_type == 0 ? place_points() : place_grids();
    if (status != 0) return status;
    if (shifts_.count > 0)
      progress_.add_line("Number of data points shifted: " + integer_text(shifts_.count) +
                         " average shift: " +
                         format_number(shifts_.total / static_cast<double>(shifts_.count), "0.0"));
    if (data_.cells_with_data < 10)
      prompt_.show_message(std::string(kFewData) + integer_text(data_.cells_with_data));
    readings = d_.data_file_type != 0 || d_.obs_data_per_cell == 1 ? data_.cells_with_data
                                                                   : data_.observed_data_count;
    return 0;
  }

 private:
  static double tolerance(double cell_size, const std::vector<double>& nodes) {
    double t = cell_size / 100;
    if (nodes.size() >= 2 &&
        (std::fabs(nodes.front()) > 1000000 || std::fabs(nodes[nodes.size() - 2]) > 1000000))
      t = std::max(t, 1.0);
    return t;
  }

  bool inside_region(double x, double y) const {
    return x >= mesh_.x_nodes[static_cast<std::size_t>(x_region_.first - 1)] &&
           x < mesh_.x_nodes[static_cast<std::size_t>(x_region_.last - 1)] + x_far_edge_slack_ &&
           y >= mesh_.y_nodes[static_cast<std::size_t>(y_region_.first - 1)] &&
           y < mesh_.y_nodes[static_cast<std::size_t>(y_region_.last - 1)] + y_far_edge_slack_;
  }

  // Moves a value on a node off it, into its cell; returns true when it went east (or
  // north) off the cell's first node and stayed there.
  static bool snap(double& v, double tolerance, double west, double east) {
    const bool off_west = std::fabs(v - west) < tolerance;
    if (off_west) v += tolerance;
    if (std::fabs(east - v) < tolerance) {
      v -= tolerance;
      return false;
    }
    return off_west;
  }

  double top_node() const { return mesh_.z_nodes.front(); }

  bool given_topography(double x, double y) const {
    return !in_.ground.covered || in_.ground.covered(x, y);
  }

  double cell_ground(int column, int row) const {
    if (d_.topo_type != topography_type::data_file || in_.ground.cell_grid == nullptr ||
        in_.ground.cell_grid->size() < data_.cells.size())
      return top_node();
    return (*in_.ground.cell_grid)[static_cast<std::size_t>(row - 1) *
                                       static_cast<std::size_t>(mesh_.nx) +
                                   static_cast<std::size_t>(column - 1)];
  }

  // Raises z to the minimum height above the ground, counting the shift; returns the rise.
  double keep_above(double& z, double ground) {
    if (min_height_ > 0 && static_cast<float>(z - ground) < min_height_) {
      const double raised = ground + min_height_;
      const double rise = raised - z;
      shifts_.total += rise;
      ++shifts_.count;
      z = raised;
      return rise;
    }
    return 0;
  }

  int place_points() {
    location_file_request request;
    request.file = d_.data_files[observed_data_file];
    request.type = d_.data_file_type == 0 && is_database(request.file) ? location_file_type::geosoft
                                                                       : location_file_type::text;
    request.first_line = d_.first_data_line[0];
    request.step = d_.read_step[0];
    request.columns.line = d_.line_column;
    request.columns.x = d_.x_column[0];
    request.columns.y = d_.y_column[0];
    request.columns.z = d_.z_column[0];
    request.columns.value = d_.data_columns[0];
    request.columns.second_value = d_.data_columns[1];
    request.columns.third_value = d_.data_columns[2];
    request.extra_column = d_.extra_value_column;
    const working_transform transform = make_transform(in_);
    if (transform.defined())
      request.options.transform = [&transform](double& x, double& y) {
        transform.move(map_to_mesh, x, y);
      };
    // Each point is placed as it is read: no table of the points is kept.
    const bool listed = d_.obs_data_per_cell != 1;
    nearest_ = decltype(nearest_)(data_.cells.size());
    progress_.start_bar();
    location_file_points points;
    const location_visitor place = [&](const location_point& point, double extra) {
      place_point(point, extra, listed);
    };
    const int status =
        visit_locations_file(request, place, points, prompt_, &progress_, in_.session);
    settle_claims();
    if (status != 0) return -1;
    data_.records_passed_over = points.passed_over.count;
    data_.passed_over_note = points.passed_over.note(kPassedOverHead, request.file);
    data_.line_names = std::move(points.tables.line_ids);
    nearest_ = {};
    return 0;
  }

  static bool is_database(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".gdb";
  }

  // Counts a point dropped for want of a value, noting the line of the first.
  void without_value(const location_point& point) {
    if (data_.without_value++ == 0) data_.first_without_value_line = point.source_line;
  }

  // Where a point was read from, for a message: "'a.csv', line 7".
  // Returns the failure of a point: "'<file>', line N: <why>", with the file and line.
  Failure point_failure(const location_point& point, const std::string& why) const {
    const std::string& file = d_.data_files[observed_data_file];
    std::string text = "'" + file + "'";
    if (point.source_line > 0) text += ", line " + integer_text(point.source_line);
    return Failure(text + ": " + why, file, point.source_line);
  }

  void place_point(const location_point& point, double extra_read, bool listed) {
    ++data_.points_read;
    double x = point.x, y = point.y;
    double z = sensor_offset_;
    if (d_.z_column[0] > 0) {
      if (is_no_data(point.z)) return without_value(point);
      z = point.z + sensor_offset_;
    }
    const float interval = d_.integration_interval;
    double values[3] = {0, 0, 0};
    if (!take_value(point.values[0], interval, values[0])) return without_value(point);
    if (values[0] > kLowest) {
      values[0] = (values[0] - d_.obs_data_base_value) * d_.obs_data_scale_value;
      if (!fits(values[0]))
        throw point_failure(point, scaled_refusal(d_, point.values[0], values[0]));
    }
    for (int k = 1; k < 3; ++k)
      if (in_.data_type_count > k && !take_value(point.values[k], interval, values[k]))
        return without_value(point);
    // With an interval integrated the station is kept and written without the value it
    // lacks: it is counted all the same, as where it is dropped.
    if (std::any_of(values, values + std::min(in_.data_type_count, 3),
                    [](double value) { return !(value > kLowest); }))
      without_value(point);
    const int32_t line = d_.line_column > 0 ? point.line : 0;
    const double extra = d_.extra_value_column > 0 ? extra_read : kNoDataValue;
    if (!inside_region(x, y)) return void(++data_.outside_region);
    const int column = interval_of(x_locator_, mesh_.x_nodes, x);
    const int row = interval_of(y_locator_, mesh_.y_nodes, y);
    std::uint8_t off_node = 0;
    if (snap(x, x_tolerance_, mesh_.x_nodes[static_cast<std::size_t>(column - 1)],
             mesh_.x_nodes[static_cast<std::size_t>(column)]))
      off_node |= moved_east;
    if (snap(y, y_tolerance_, mesh_.y_nodes[static_cast<std::size_t>(row - 1)],
             mesh_.y_nodes[static_cast<std::size_t>(row)]))
      off_node |= moved_north;
    double ground = top_node();
    if (d_.topo_type == topography_type::data_file) {
      ground = in_.ground.at_point ? in_.ground.at_point(x, y) : top_node();
      if (ground < kLowest) return void(++data_.outside_topography);
      if (!given_topography(x, y)) ++data_.outside_topography;
    }
    if (d_.sensor_height_option == 0) z += ground;
    const auto raised = static_cast<float>(keep_above(z, ground));
    if (!fits(z))
      throw point_failure(point, "the sensor elevation " + general_text(z) +
                                     " lies outside the range of a 32-bit real");
    ++data_.observed_data_count;
    if (listed)
      data_.list.push_back(listed_datum{
          column, row, line, x, y, z, {values[0], values[1], values[2]}, extra, raised, off_node});
    const double dx = x - mesh_.x_centres[static_cast<std::size_t>(column - 1)];
    const double dy = y - mesh_.y_centres[static_cast<std::size_t>(row - 1)];
    const auto distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    const std::size_t at = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(mesh_.nx) +
                           static_cast<std::size_t>(column - 1);
    claim(at, cell_datum{1,
                         x,
                         y,
                         z,
                         {values[0], values[1], values[2]},
                         distance,
                         line,
                         extra,
                         raised,
                         off_node});
  }

  // A datum's claim on its cell is settled a few points later, in the order the claims
  // came, so that the cell's place in the tables is fetched from memory while the next
  // points are read.
  void claim(std::size_t at, const cell_datum& datum) {
    __builtin_prefetch(&nearest_[at], 1);
    __builtin_prefetch(&data_.cells[at], 1);
    __builtin_prefetch(reinterpret_cast<const char*>(&data_.cells[at] + 1) - 1, 1);
    if (claims_waiting_ == claims_.size()) settle_oldest_claim();
    claims_[(first_claim_ + claims_waiting_) % claims_.size()] = {at, datum};
    ++claims_waiting_;
  }

  void settle_claims() {
    while (claims_waiting_ > 0) settle_oldest_claim();
  }

  // The nearest distance of each cell so far is held apart from the cells, small enough to
  // stay in the cache: a datum that does not win touches no cell. It is held as its bits
  // plus one (distances are not negative, so their bits keep their order), 0 while the
  // cell is empty: a table of zeros from calloc, whose pages no datum reaches stay free.
  void settle_oldest_claim() {
    const cell_claim& c = claims_[first_claim_];
    first_claim_ = (first_claim_ + 1) % claims_.size();
    --claims_waiting_;
    const std::uint32_t key = std::bit_cast<std::uint32_t>(c.datum.distance) + 1;
    if (nearest_[c.at] != 0 && !(key < nearest_[c.at])) return;
    nearest_[c.at] = key;
    cell_datum& cell = data_.cells[c.at];
    if (cell.count == 0) ++data_.cells_with_data;
    cell = c.datum;
  }

  static int interval_of(const node_locator& locator, const std::vector<double>& nodes, double v) {
    return std::clamp(static_cast<int>(locator.upper_bound(v)), 1,
                      static_cast<int>(nodes.size()) - 1);
  }

  // Samples a grid file at the points (mesh coordinates taken to the map when a transform
  // is defined); -1.0E32 where the grid has no value.
  std::vector<double> sample(const std::string& file, std::vector<double> xs,
                             std::vector<double> ys, const working_transform& transform) const {
    for (std::size_t i = 0; i < xs.size(); ++i) transform.move(mesh_to_map, xs[i], ys[i]);
    std::vector<double> values(xs.size(), kNoDataValue);
    if (xs.empty()) return values;
    std::int32_t int_header[numlib::grid_int_header_size] = {};
    double real_header[numlib::grid_real_header_size] = {};
    std::int32_t status = 0;
    const auto count = static_cast<std::int32_t>(xs.size());
    numlib::GEO_CELL_INTERPOLATION(0, file.c_str(), static_cast<std::int32_t>(file.size()),
                                   int_header, real_header, 1, count, xs.data(), ys.data(),
                                   values.data(), status);
    if (status != 0) throw Failure("the grid " + file + " cannot be read", file);
    for (std::size_t i = 0; i < values.size(); ++i) {
      double& v = values[i];
      // A value that is not finite, or that no 32-bit real holds, is no value to write.
      if (!std::isfinite(v) || (v > kLowest && !fits(v)))
        throw Failure("the grid '" + file + "' gives " + value_text(v) + " at " +
                          point_text(xs[i], ys[i]) + ": not a number a 32-bit real holds",
                      file);
      if (!(v > kLowest)) v = kNoDataValue;
    }
    return values;
  }

  static std::string point_text(double x, double y) {
    return "x " + general_text(x) + ", y " + general_text(y);
  }

  int place_grids() {
    const working_transform transform = make_transform(in_);
    std::vector<double> xs, ys;
    std::vector<std::pair<int, int>> at;
    for (int row = y_region_.first; row < y_region_.last; ++row)
      for (int column = x_region_.first; column < x_region_.last; ++column) {
        xs.push_back(mesh_.x_centres[static_cast<std::size_t>(column - 1)]);
        ys.push_back(mesh_.y_centres[static_cast<std::size_t>(row - 1)]);
        at.emplace_back(column, row);
      }
    progress_.start_bar();
    std::vector<double> grids[3];
    grids[0] = sample(d_.data_files[observed_data_grid], xs, ys, transform);
    for (int k = 1; k < 3; ++k)
      grids[k] = in_.data_type_count > k
                     ? sample(d_.data_files[observed_data_grid + k], xs, ys, transform)
                     : std::vector<double>(xs.size(), kNoDataValue);
    const int rows = std::max(y_region_.last - y_region_.first, 1);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const auto [column, row] = at[i];
      ++data_.points_read;
      if (!(grids[0][i] > kLowest)) ++data_.without_value;
      if (grids[0][i] > kLowest) {
        double z = sensor_offset_;
        if (d_.sensor_height_option != 1)
          z += d_.topo_type != topography_type::data_file ? top_node() : cell_ground(column, row);
        if (d_.topo_type == topography_type::data_file && !given_topography(xs[i], ys[i]))
          ++data_.outside_topography;
        cell_datum& cell = data_.cell(column, row);
        if (cell.count == 0) ++data_.cells_with_data;
        cell = cell_datum{};
        cell.count = 1;
        cell.x = xs[i];
        cell.y = ys[i];
        cell.z = z;
        cell.values[0] = (grids[0][i] - d_.obs_data_base_value) * d_.obs_data_scale_value;
        cell.values[1] = grids[1][i];
        cell.values[2] = grids[2][i];
        if (!fits(cell.values[0]))
          throw Failure("the grid '" + d_.data_files[observed_data_grid] + "': " +
                            scaled_refusal(d_, grids[0][i], cell.values[0],
                                           " at " + point_text(xs[i], ys[i])),
                        d_.data_files[observed_data_grid]);
      }
      progress_.update_fraction(row - y_region_.first + 1, rows);
    }
    numlib::release_cell_interpolation_grid();
    data_.outside_region = grid_nodes_outside(d_.data_files[observed_data_grid], transform);
    if (!d_.data_files[sensor_grid].empty()) apply_sensor_grid(transform);
    return 0;
  }

  // The nodes of the data grid, with a value, that lie outside the data region once carried
  // into the mesh's axes: the cells take data from inside it only. A node on its edge is in.
  // When every such node lies outside, keeps where the grid and the region lie on the map.
  long long grid_nodes_outside(const std::string& file, const working_transform& transform) {
    const numlib::GridData grid = numlib::read_grid_data(file);
    const auto edge = [](const std::vector<double>& nodes, int index) {
      return nodes[static_cast<std::size_t>(index - 1)];
    };
    const double west = edge(mesh_.x_nodes, x_region_.first);
    const double east = edge(mesh_.x_nodes, x_region_.last);
    const double south = edge(mesh_.y_nodes, y_region_.first);
    const double north = edge(mesh_.y_nodes, y_region_.last);
    const double slack = 1e-9 * std::max({1.0, std::fabs(west), std::fabs(east), std::fabs(south),
                                          std::fabs(north)});
    long long valued = 0, outside = 0;
    placed_observations::map_box nodes{
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (std::int32_t row = 0; row < grid.rows; ++row)
      for (std::int32_t column = 0; column < grid.columns; ++column) {
        if (!(grid.at(column, row) > kLowest)) continue;
        double x = grid.x0 + column * grid.dx, y = grid.y0 + row * grid.dy;
        ++valued;
        nodes = {std::min(nodes.west, x), std::max(nodes.east, x), std::min(nodes.south, y),
                 std::max(nodes.north, y)};
        transform.move(map_to_mesh, x, y);
        if (x < west - slack || x > east + slack || y < south - slack || y > north + slack)
          ++outside;
      }
    if (valued > 0 && outside == valued)
      data_.grid_apart.emplace(nodes, region_on_map(west, east, south, north, transform));
    return outside;
  }

  // The box on the map that holds the region's corners.
  static placed_observations::map_box region_on_map(double west, double east, double south,
                                                    double north,
                                                    const working_transform& transform) {
    placed_observations::map_box box{
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const auto& [cx, cy] : {std::pair(west, south), std::pair(east, south),
                                 std::pair(west, north), std::pair(east, north)}) {
      double x = cx, y = cy;
      transform.move(mesh_to_map, x, y);
      box = {std::min(box.west, x), std::max(box.east, x), std::min(box.south, y),
             std::max(box.north, y)};
    }
    return box;
  }

  void apply_sensor_grid(const working_transform& transform) {
    std::vector<double> xs, ys;
    for (int row = 1; row <= mesh_.ny; ++row)
      for (int column = 1; column <= mesh_.nx; ++column) {
        xs.push_back(mesh_.x_centres[static_cast<std::size_t>(column - 1)]);
        ys.push_back(mesh_.y_centres[static_cast<std::size_t>(row - 1)]);
      }
    const auto sensor = sample(d_.data_files[sensor_grid], xs, ys, transform);
    numlib::release_cell_interpolation_grid();
    std::size_t i = 0;
    for (int row = 1; row <= mesh_.ny; ++row)
      for (int column = 1; column <= mesh_.nx; ++column, ++i) {
        cell_datum& cell = data_.cell(column, row);
        if (cell.count <= 0) continue;
        if (!(sensor[i] > kLowest)) {
          cell.count = 0;
          --data_.cells_with_data;
          continue;
        }
        double z = cell.z + sensor[i];
        cell.raised += static_cast<float>(keep_above(z, cell_ground(column, row)));
        if (!fits(z))
          throw Failure("the sensor grid '" + d_.data_files[sensor_grid] +
                            "' makes the elevation " + general_text(z) + " at " +
                            point_text(xs[i], ys[i]) + ", outside the range of a 32-bit real",
                        d_.data_files[sensor_grid]);
        cell.z = z;
      }
  }

  const observed_data_inputs& in_;
  const inversion_definition& d_;
  const new_mesh& mesh_;
  placed_observations& data_;
  Prompt& prompt_;
  Progress& progress_;
  double x_tolerance_ = 0, y_tolerance_ = 0;
  region x_region_, y_region_;
  double x_far_edge_slack_ = 0, y_far_edge_slack_ = 0;  // how far past the region's end
  float min_height_ = 0;
  double sensor_offset_ = 0;
  shift_sum shifts_;
  // The nearest distance of each cell, while points are placed (see settle_oldest_claim).
  std::vector<std::uint32_t, zeroed_allocator<std::uint32_t>> nearest_;
  struct cell_claim {
    std::size_t at = 0;
    cell_datum datum;
  };
  std::array<cell_claim, 8> claims_;  // waiting to be settled, from first_claim_ on
  std::size_t first_claim_ = 0, claims_waiting_ = 0;
  node_locator x_locator_{mesh_.x_nodes}, y_locator_{mesh_.y_nodes};
};

}  // namespace

bool is_no_data(double reading) {
  return reading < kLowest || std::fabs(reading + 99999) < 1 || is_minus_9999(reading) ||
         std::fabs(reading + 999) < 0.01;
}

int process_inversion_data(const observed_data_inputs& inputs, placed_observations& data,
                           long long& readings, Prompt& prompt, Progress& progress) {
  readings = 0;
  try {
    data_placer placer(inputs, data, prompt, progress);
    return placer.run(readings);
  } catch (const std::exception& error) {
    numlib::release_cell_interpolation_grid();
    throw OwnMessage(std::string(kSetupError) + error.what());
  }
}

void lift_data_to_ground(placed_observations& data, const new_mesh& mesh,
                         const std::vector<int>& air_cells) {
  if (air_cells.size() < data.cells.size()) return;
  const auto lowest_in = [&](int column, int row) {
    const std::size_t at = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(data.nx) +
                           static_cast<std::size_t>(column - 1);
    return lowest_datum_elevation(mesh.z_nodes, air_cells[at]);
  };
  for (int row = 1; row <= data.ny; ++row)
    for (int column = 1; column <= data.nx; ++column) {
      cell_datum& cell = data.cell(column, row);
      if (cell.count <= 0) continue;
      const double lowest = lowest_in(column, row);
      if (!(cell.z < lowest)) continue;
      cell.raised += static_cast<float>(lowest - cell.z);
      cell.z = lowest;
    }
  for (std::size_t i = 0; i < data.list.size(); ++i) {
    const double lowest = lowest_in(data.list.column(i), data.list.row(i));
    if (!(data.list.z(i) < lowest)) continue;
    data.list.set_raised(i, data.list.raised(i) + static_cast<float>(lowest - data.list.z(i)));
    data.list.set_z(i, lowest);
  }
}

}  // namespace ostrel::kestrel

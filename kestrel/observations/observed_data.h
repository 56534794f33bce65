// The observed data placed on the new mesh: the datum kept in each cell, the list of every
// datum kept (when more than one a cell may be written), and their counts. Filled by the
// observed-data processing, lifted to the ground once the model's air cells are known and
// written by the observation file writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrel/mesh/new_mesh.h"
#include "kestrel/observations/grown_column.h"

namespace ostrel::kestrel {

// The no-data marker of a value.
inline constexpr double kNoDataValue = -1.0E32;

// How a datum that lay on a node of its cell was moved off it, by the snapping tolerance:
// east off the cell's west node, north off its south node.
inline constexpr std::uint8_t moved_east = 1, moved_north = 2;

// The datum a cell keeps: the one nearest its centre. An empty cell is all zero bytes.
// Coordinates and readings keep every digit they were read with; the distance only
// compares data.
struct cell_datum {
  int32_t count = 0;  // 0 empty, 1 holds a datum
  double x = 0, y = 0, z = 0;
  double values[3] = {0, 0, 0};
  float distance = 0;  // from the cell centre
  int32_t line = 0;    // the datum's line (1-based into line_names), 0 when none
  double extra = 0;
  float raised = 0;           // how far the run raised its elevation towards the ground
  std::uint8_t off_node = 0;  // moved_east, moved_north
};

// One datum in file order, with its cell (1-based column and row).
struct listed_datum {
  int32_t column = 0, row = 0;
  int32_t line = 0;
  double x = 0, y = 0, z = 0;
  double values[3] = {0, 0, 0};
  double extra = 0;
  float raised = 0;           // how far the run raised its elevation towards the ground
  std::uint8_t off_node = 0;  // moved_east, moved_north
};

// Every datum kept, in file order, held quantity by quantity: a datum costs the room of the
// quantities that vary (a second or third value or a line that stays 0 from the start, or
// an extra value that stays absent, takes none; a height or value takes 32 bits while every
// one is exactly a single real, the no-data marker counted as one): 28 to 36 bytes for one
// value, 4 more once a datum has been raised, 1 more once one has been moved off a node.
// Every value comes back as it went in.
class listed_data {
 public:
  // Empties the list of an nx-column mesh.
  void reset(int nx) {
    nx_ = nx > 0 ? nx : 1;
    size_ = 0;
    for (grown_column<double>* c : {&x_, &y_}) c->clear();
    for (narrowed_column* c : {&z_, &first_, &second_, &third_, &extra_}) c->clear();
    cell_.clear();
    line_.clear();
    raised_.clear();
    off_node_.clear();
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void push_back(const listed_datum& datum) {
    cell_.push_back(static_cast<int32_t>((datum.row - 1) * nx_ + (datum.column - 1)));
    x_.push_back(datum.x);
    y_.push_back(datum.y);
    z_.push_back(datum.z);
    first_.push_back(held(datum.values[0]));
    add_if_kept(second_, held(datum.values[1]), 0.0);
    add_if_kept(third_, held(datum.values[2]), 0.0);
    add_if_kept(extra_, held(datum.extra), kHeldNoData);
    add_if_kept(line_, datum.line, 0);
    add_if_kept(raised_, datum.raised, 0.0f);
    add_if_kept(off_node_, datum.off_node, std::uint8_t{0});
    ++size_;
  }

  // The datum at a place.
  listed_datum operator[](std::size_t i) const {
    listed_datum d;
    d.column = column(i);
    d.row = row(i);
    d.line = line(i);
    d.x = x(i), d.y = y(i), d.z = z(i);
    for (int k = 0; k < 3; ++k) d.values[k] = value(i, k);
    d.extra = extra(i);
    d.raised = raised(i);
    d.off_node = off_node(i);
    return d;
  }
  // The cell of a datum, (row - 1) * nx + column - 1, and its 1-based column and row.
  int32_t cell(std::size_t i) const { return cell_[i]; }
  int column(std::size_t i) const { return cell_[i] % nx_ + 1; }
  int row(std::size_t i) const { return cell_[i] / nx_ + 1; }
  // The quantities of a datum, one by one.
  double x(std::size_t i) const { return x_[i]; }
  double y(std::size_t i) const { return y_[i]; }
  double z(std::size_t i) const { return z_[i]; }
  double value(std::size_t i, int k) const {
    if (k == 0) return given(first_[i]);
    const narrowed_column& later = k == 1 ? second_ : third_;
    return later.size() > i ? given(later[i]) : 0.0;
  }
  int32_t line(std::size_t i) const { return line_.size() > i ? line_[i] : 0; }
  double extra(std::size_t i) const { return extra_.size() > i ? given(extra_[i]) : kNoDataValue; }
  float raised(std::size_t i) const { return raised_.size() > i ? raised_[i] : 0.0f; }
  std::uint8_t off_node(std::size_t i) const { return off_node_.size() > i ? off_node_[i] : 0; }
  void set_z(std::size_t i, double z) { z_.set(i, z); }
  void set_raised(std::size_t i, float raised) {
    if (raised_.size() < size_) raised_.resize(size_, 0.0f);
    raised_[i] = raised;
  }

 private:
  // Keeps a quantity only once it first differs from the value it has when absent.
  template <class Column, class T>
  void add_if_kept(Column& column, T value, T absent) {
    if (column.size() == 0 && value == absent) return;
    if (column.size() < size_) column.resize(size_, absent);
    column.push_back(value);
  }
  // The no-data marker is held as the nearest single real, so that it keeps a column narrow.
  static constexpr double kHeldNoData = static_cast<double>(static_cast<float>(kNoDataValue));
  static double held(double v) { return v < -1.0E30 ? kHeldNoData : v; }
  static double given(double v) { return v < -1.0E30 ? kNoDataValue : v; }

  int nx_ = 1;
  std::size_t size_ = 0;
  grown_column<int32_t> cell_;  // (row - 1) * nx + column - 1
  grown_column<double> x_, y_;
  // Heights and values are often single reals.
  narrowed_column z_, first_, second_, third_, extra_;
  grown_column<int32_t> line_;
  grown_column<float> raised_;
  grown_column<std::uint8_t> off_node_;
};

struct placed_observations {
  int nx = 0, ny = 0;
  // ny rows of nx, south row first; zero from calloc, so that the cells no datum reaches
  // take no memory.
  std::vector<cell_datum, zeroed_allocator<cell_datum>> cells;
  listed_data list;
  std::vector<std::string> line_names;  // the line labels the data refer to
  long long observed_data_count = 0;    // data kept
  int32_t cells_with_data = 0;
  // How far a datum on a node was moved off it along x and y (0 for data of a grid).
  double x_tolerance = 0, y_tolerance = 0;
  // What became of the points read (or grid cells sampled): the reasons a datum was dropped.
  // For a data grid, outside_region counts its nodes with a value that lie outside the data
  // region. outside_topography counts the data outside the topography given: dropped where
  // there is no ground at all, kept where the ground comes only from the ring of mean
  // elevation round the mesh.
  long long points_read = 0, without_value = 0, outside_region = 0, outside_topography = 0;
  int64_t first_without_value_line = 0;  // the line of a point file of the first (0: none known)
  long long records_passed_over = 0;     // records of a point file that gave no point
  std::string passed_over_note;          // what the reader says of them (empty when none)
  // For a data grid none of whose nodes with a value lies in the data region: where its
  // nodes and the data region lie on the map, which tells another area or another
  // coordinate system (nothing otherwise).
  struct map_box {
    double west = 0, east = 0, south = 0, north = 0;
  };
  std::optional<std::pair<map_box, map_box>> grid_apart;  // the grid's nodes, the region

  // Empties the cells of an nx x ny mesh and the list.
  void reset(int cells_x, int cells_y) {
    nx = cells_x;
    ny = cells_y;
    cells = {};  // the old table goes before the new one is taken
    cells = decltype(cells)(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    list.reset(nx);
    line_names.clear();
    observed_data_count = 0;
    cells_with_data = 0;
    x_tolerance = y_tolerance = 0;
    points_read = without_value = outside_region = outside_topography = 0;
    first_without_value_line = 0;
    records_passed_over = 0;
    passed_over_note.clear();
    grid_apart.reset();
  }
  // The cell of 1-based column and row.
  cell_datum& cell(int column, int row) {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nx) +
                 static_cast<std::size_t>(column - 1)];
  }
  const cell_datum& cell(int column, int row) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nx) +
                 static_cast<std::size_t>(column - 1)];
  }
  // The label of a line number, empty for 0.
  const std::string& line_name(int32_t line) const {
    static const std::string none;
    return line > 0 && static_cast<std::size_t>(line) <= line_names.size()
               ? line_names[static_cast<std::size_t>(line - 1)]
               : none;
  }
};

}  // namespace ostrel::kestrel

#include "kestrel/observations/inversion_data_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "common/error_message.h"
#include "common/number_format.h"
#include "failure/failure.h"
#include "kestrel/definition/inversion_method_files.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::kestrel {
namespace {

constexpr std::string_view kWriteError =
    "An error occurred while writing the inversion data file: ";
constexpr double kLowest = -1.0E30;
constexpr double kLargest32 = 3.4028234663852886e38;  // the largest 32-bit real

class observation_lines {
 public:
  observation_lines(const inversion_definition& d, int data_type_count,
                    const placed_observations& data, int imode, const observation_window& window)
      : d_(d), data_(data), window_(window) {
    pairs_ = std::min(std::max(data_type_count, 1), 3);
    with_label_ = imode == labelled_observations && d.line_column > 0;
    with_extra_ = imode == labelled_observations && d.extra_value_column > 0;
    per_datum_ = d.obs_data_per_cell != 1 && data.observed_data_count >= 1 && !data.list.empty();
    const std::string lone = lone_horizontal_component(d, data_type_count);
    if (!lone.empty()) throw Failure(lone);
    horizontal_ = horizontal_components_of(d, data_type_count);
    turned_ = turns_directions(d.point_transform) && horizontal_.tx >= 0;
  }

  // Calls emit for each datum written, in order: a cell, or (null and) the place of a
  // datum of the list.
  template <class Emit>
  void walk(Emit emit) const {
    if (!per_datum_) {
      const int row_end = window_.myend + (window_.closed_north ? 1 : 0);
      const int column_end = window_.mxend + (window_.closed_east ? 1 : 0);
      for (int row = window_.mystart; row < row_end; ++row)
        for (int column = window_.mxstart; column < column_end; ++column)
          if (inside(column, row) && data_.cell(column, row).count > 0 &&
              on_closed_edges(column, row, data_.cell(column, row).off_node))
            emit(&data_.cell(column, row), std::size_t{0});
      return;
    }
    std::vector<int, zeroed_allocator<int>> taken(data_.cells.size());
    const int cap = d_.obs_data_per_cell;
    if (whole_mesh_window()) {
      // Every cell of the mesh is in the window: a datum's cell is taken as it is held.
      const auto cells = static_cast<int64_t>(data_.nx) * data_.ny;
      for (std::size_t i = 0; i < data_.list.size(); ++i) {
        const int32_t cell = data_.list.cell(i);
        if (cell < 0 || cell >= cells) continue;
        if (cap > 0 && taken[static_cast<std::size_t>(cell)]++ >= cap) continue;
        emit(static_cast<const cell_datum*>(nullptr), i);
      }
      return;
    }
    for (std::size_t i = 0; i < data_.list.size(); ++i) {
      const int column = data_.list.column(i), row = data_.list.row(i);
      if (!in_window(column, row, data_.list.off_node(i)) || !inside(column, row)) continue;
      int& counter = taken[static_cast<std::size_t>(row - 1) * data_.nx +
                           static_cast<std::size_t>(column - 1)];
      if (cap > 0 && counter >= cap) continue;
      ++counter;
      emit(static_cast<const cell_datum*>(nullptr), i);
    }
  }

  long long count() const {
    long long n = 0;
    walk([&n](const cell_datum*, std::size_t) { ++n; });
    return n;
  }

  // Appends the line of a cell, or (null and) of the datum at a place of the list. A number
  // that is not finite, or that no 32-bit real holds, is refused: the programs that read the
  // file hold their numbers so.
  void append_line(ubc::ObservationFileWriter& line, const cell_datum* cell,
                   std::size_t place) const {
    const listed_data& list = data_.list;
    double x = cell ? cell->x : list.x(place), y = cell ? cell->y : list.y(place);
    // A datum moved off a closed edge's node goes back across it and as far again inside.
    const int column = cell ? cell_column(cell) : list.column(place);
    const int row = cell ? cell_row(cell) : list.row(place);
    if (window_.closed_east && column == window_.mxend) x -= 2 * data_.x_tolerance;
    if (window_.closed_north && row == window_.myend) y -= 2 * data_.y_tolerance;
    const auto put = [&](double value, std::string_view what) {
      if (!(std::fabs(value) <= kLargest32))
        throw Failure("the " + std::string(what) + " " + general_text(value) +
                      " of the datum at x " + general_text(x) + ", y " + general_text(y) +
                      " lies outside the range of a 32-bit real");
      line.number(value);
    };
    put(x, "x");
    put(y, "y");
    put(cell ? cell->z : list.z(place), "elevation");
    double values[3] = {};
    for (int k = 0; k < pairs_; ++k) values[k] = cell ? cell->values[k] : list.value(place, k);
    if (turned_) into_mesh_axes(values);
    for (int k = 0; k < pairs_; ++k) {
      const double v = values[k];
      if (!(v > kLowest)) {
        line.no_value();
      } else {
        put(v, "value");
        put(ubc::observation_error<double>(v, d_.error_percent, d_.error_floor), "error");
      }
    }
    if (with_label_) line.text(data_.line_name(cell ? cell->line : list.line(place)));
    if (with_extra_) {
      const double extra = cell ? cell->extra : list.extra(place);
      if (extra > kLowest)
        put(extra, "extra value");
      else
        line.number(extra);
    }
    line.end_line();
  }

 private:
  // Turns the Tx and Ty readings, given in the map's axes, into the mesh's, where the
  // stations and the field's direction are. A reading without its partner's value has no
  // component in the mesh's axes: both are then written without a value.
  void into_mesh_axes(double (&values)[3]) const {
    double& tx = values[horizontal_.tx];
    double& ty = values[horizontal_.ty];
    if (!(tx > kLowest) || !(ty > kLowest)) {
      tx = ty = kNoDataValue;
      return;
    }
    const horizontal_vector turned = mesh_components(d_.point_transform, tx, ty);
    tx = turned.x;
    ty = turned.y;
  }

  bool whole_mesh_window() const {
    return data_.nx >= 1 && data_.ny >= 1 && window_.mxstart <= 1 && window_.mxend > data_.nx &&
           window_.mystart <= 1 && window_.myend > data_.ny;
  }
  bool in_window(int column, int row, std::uint8_t off_node) const {
    return column >= window_.mxstart && row >= window_.mystart &&
           (column < window_.mxend || (window_.closed_east && column == window_.mxend)) &&
           (row < window_.myend || (window_.closed_north && row == window_.myend)) &&
           on_closed_edges(column, row, off_node);
  }
  // A datum of the cells just past a closed edge belongs to the window only when it was
  // moved off that edge's node.
  bool on_closed_edges(int column, int row, std::uint8_t off_node) const {
    if (window_.closed_east && column == window_.mxend && !(off_node & moved_east)) return false;
    if (window_.closed_north && row == window_.myend && !(off_node & moved_north)) return false;
    return true;
  }
  // The 1-based column and row of a cell of the table.
  int cell_column(const cell_datum* cell) const {
    return static_cast<int>((cell - data_.cells.data()) % data_.nx) + 1;
  }
  int cell_row(const cell_datum* cell) const {
    return static_cast<int>((cell - data_.cells.data()) / data_.nx) + 1;
  }
  bool inside(int column, int row) const {
    return column >= 1 && column <= data_.nx && row >= 1 && row <= data_.ny;
  }

  const inversion_definition& d_;
  const placed_observations& data_;
  observation_window window_;
  int pairs_ = 1;
  bool with_label_ = false, with_extra_ = false, per_datum_ = false;
  horizontal_component_places horizontal_;
  bool turned_ = false;  // Tx and Ty go into the mesh's axes
};

}  // namespace

bool writes_magnetic_header(const inversion_definition& d) {
  switch (d.inversion_method) {
    case inversion_method::ubc_magnetic_v3:
    case inversion_method::ubc_magnetic_v4:
    case inversion_method::ubc_magnetic_v5:
      return true;
    case inversion_method::corvex: {
      const int32_t first = d.obs_data_types[0];
      return first == -1 || first == 1 || first >= 20;
    }
    default:
      return false;
  }
}

int write_inversion_data(const inversion_definition& d, int data_type_count,
                         const placed_observations& data, int imode,
                         const std::filesystem::path& fname, const observation_window& window,
                         Progress& progress) {
  int nout = 0;
  try {
    progress.start_bar();
    const observation_lines lines(d, data_type_count, data, imode, window);
    const long long total = lines.count();
    if (total == 0) return 0;
    ubc::ObservationFileWriter file(fname, ubc::ObservationNumbers::fixed_fields);
    if (writes_magnetic_header(d)) {
      // The stations are in the mesh's axes, and so is the field's declination.
      file.field_lines(
          {d.mag_inclination, mesh_azimuth(d.point_transform, d.mag_declination), d.mag_intensity});
    }
    file.count_line(total);
    lines.walk([&](const cell_datum* cell, std::size_t place) {
      lines.append_line(file, cell, place);
      ++nout;
      progress.update_fraction(static_cast<double>(nout), static_cast<double>(total));
    });
    file.commit();
    return nout;
  } catch (const std::exception& error) {
    throw OwnMessage(std::string(kWriteError) + error.what());
  }
}

raised_data raised_written_data(const inversion_definition& d, int data_type_count,
                                const placed_observations& data, const observation_window& window,
                                const std::function<bool(double x, double y)>& counted) {
  raised_data raised;
  const observation_lines lines(d, data_type_count, data, plain_observations, window);
  lines.walk([&](const cell_datum* cell, std::size_t place) {
    const double rise = cell ? cell->raised : data.list.raised(place);
    if (!(rise > 0)) return;
    if (!counted(cell ? cell->x : data.list.x(place), cell ? cell->y : data.list.y(place))) return;
    ++raised.count;
    raised.largest = std::max(raised.largest, rise);
  });
  return raised;
}

}  // namespace ostrel::kestrel

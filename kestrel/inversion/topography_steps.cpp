#include "kestrel/inversion/topography_steps.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "failure/failure.h"
#include "kestrel/datasources/location_file_reader.h"
#include "kestrel/inversion/geotiff_grids.h"
#include "kestrel/inversion/shown_failure.h"
#include "kestrel/inversion/vertical_range.h"
#include "kestrel/topography/air_cells.h"
#include "kestrel/topography/topography_file_writer.h"
#include "kestrel/topography/topography_gridding.h"
#include "numlib/grid_reading.h"

namespace ostrel::kestrel {
namespace {

// The topography file of the definition read as locations, counted first and then read:
// x, y and elevation (plus the topography offset), carried into the mesh's frame. Nothing
// is read from a file without a point.
std::vector<double> read_definition_points(const inversion_definition& d, GeosoftSession* session,
                                           Prompt& prompt, Progress& progress) {
  location_file_request request;
  request.file = d.data_files[topography_data_file];
  request.type = equal_case_blind(file_extension(request.file.string()), "GDB")
                     ? location_file_type::geosoft
                     : location_file_type::text;
  request.first_line = d.first_data_line[topography_columns];
  request.step = d.read_step[topography_columns];
  request.columns.x = d.x_column[topography_columns];
  request.columns.y = d.y_column[topography_columns];
  request.columns.z = d.z_column[topography_columns];
  request.options.z_offset = d.elevation_offsets[1];
  if (d.point_transform.is_defined())
    request.options.transform = [&d](double& x, double& y) {
      transform_point(d.point_transform, map_to_mesh, x, y);
    };
  location_file_points points;
  throw_if_failed(read_locations_file(request, count_and_size_pass, points, prompt, session));
  // Records that gave no point, and points without an elevation (left out of the surface),
  // are named, the first of each by its line.
  for (const std::string& note : {points.passed_over.note(kPassedOverHead, request.file),
                                  points.not_numbers.note(kNotNumbersHead, request.file)})
    if (!note.empty()) progress.add_line(note);
  if (points.count <= 0) return {};
  throw_if_failed(read_locations_file(request, fill_pass, points, prompt, session));
  const auto& table = points.tables.xyz;
  return {table.begin(), table.begin() + static_cast<std::ptrdiff_t>(points.count) * 3};
}

void grid_topography_file(inversion_writer& w, GeosoftSession* session) {
  mesh_topography& topography = w.topography;
  const inversion_definition& d = w.current;
  const new_mesh& mesh = w.design.mesh;
  const std::string& file = d.data_files[topography_data_file];
  if (is_float_geotiff(file)) {
    readable_grid grid;
    grid.open(file);
    converted_grid_names names(w.prompt);
    names.add(grid);
    try {
      interpolate_topo_file(grid.path(), d.elevation_offsets[1], mesh, d.inversion_method,
                            d.point_transform, topography, w.progress);
    } catch (const OwnMessage& failure) {
      throw names.renamed(failure);  // the user never gave the converted grid's name
    }
    return;
  }
  // A file that is no grid is read as points; why it is no grid is told should it hold none.
  bool grid = true;
  std::string not_grid;
  try {
    std::int32_t ints[numlib::grid_int_header_size] = {};
    double reals[numlib::grid_real_header_size] = {};
    numlib::read_grid_header(file, ints, reals);
  } catch (const numlib::NotAGrid& failure) {
    grid = false;
    not_grid = failure.what();
  } catch (const std::exception& failure) {
    throw OwnMessage("Failed to determine grid format: " + std::string(failure.what()));
  }
  if (grid) {
    interpolate_topo_file(file, d.elevation_offsets[1], mesh, d.inversion_method, d.point_transform,
                          topography, w.progress);
    return;
  }
  const std::vector<double> xyz = read_definition_points(d, session, w.prompt, w.progress);
  if (xyz.empty())
    throw OwnMessage("No topography points could be read from '" + file + "'" +
                     (not_grid.empty() ? "" : " (" + not_grid + ")"));
  w.progress.set_caption("Grid topo data");
  interpolate_topo_points(xyz, mesh, d.inversion_method, topography, w.progress);
}

// The core columns of the mesh whose centre lies outside the topography given.
long long core_columns_outside(const new_mesh& mesh, const mesh_topography& topography) {
  long long outside = 0;
  for (int row = mesh.core_first[1]; row < mesh.core_last[1]; ++row)
    for (int column = mesh.core_first[0]; column < mesh.core_last[0]; ++column)
      if (!topography.given.covers(mesh.x_centres[static_cast<std::size_t>(column - 1)],
                                   mesh.y_centres[static_cast<std::size_t>(row - 1)]))
        ++outside;
  return outside;
}

// Names, once, the core columns whose ground the topography given does not reach: they stand
// on the ring of its mean elevation round the mesh. Says nothing when it covers them all.
void report_columns_outside(inversion_writer& w, const mesh_topography& topography) {
  const new_mesh& mesh = w.design.mesh;
  const long long outside = core_columns_outside(mesh, topography);
  if (outside == 0) return;
  const long long core = static_cast<long long>(mesh.core_last[0] - mesh.core_first[0]) *
                         (mesh.core_last[1] - mesh.core_first[1]);
  w.progress.add_line("Number of core columns outside the topography: " + integer_text(outside));
  w.prompt.show_message("Warning: The topography '" + w.current.data_files[topography_data_file] +
                        "' does not reach " + integer_text(outside) + " of the " +
                        integer_text(core) +
                        " core columns of the mesh: their ground is drawn towards its mean "
                        "elevation, " +
                        format_number(topography.surface.z.front(), "0.0"));
}

}  // namespace

void grid_topography(inversion_writer& w, GeosoftSession* session) {
  w.progress.add_line("Gridding topo data ");
  w.progress.set_caption("Generate topo data");
  grid_topography_file(w, session);
  // The Corvex mesh hangs from the topography (its z range is relative to its top).
  if (w.current.inversion_method != inversion_method::corvex)
    check_topography_in_mesh(w.design.mesh, w.topography);
  report_columns_outside(w, w.topography);
}

void null_air_cells(inversion_writer& w) {
  w.progress.add_line("Ensuring reading elevations are consistent with topo");
  w.progress.set_caption("Process topo data");
  process_inversion_topo(w.design.mesh, w.topography, w.progress);
}

void write_topography(inversion_writer& w, const std::filesystem::path& folder) {
  w.progress.add_line("Writing topo data for use in the inversion");
  w.progress.set_caption("Write topo data file");
  const new_mesh& mesh = w.design.mesh;
  const bool corvex = w.current.inversion_method == inversion_method::corvex;
  const topography_window window{1, mesh.nx + 1, 1, mesh.ny + 1};
  write_topo_file(folder / "topo.dat", w.current.inversion_method, w.current.topo_shift_option,
                  mesh, w.topography, window, corvex ? topo_nodes_and_columns : topo_columns_only);
}

}  // namespace ostrel::kestrel

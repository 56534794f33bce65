#include "kestrel/inversion/observation_steps.h"

#include <cstdint>
#include <string>

#include "common/number_format.h"
#include "common/path_text.h"
#include "failure/failure.h"
#include "fileio/run_files.h"
#include "kestrel/coords/map_range_text.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/inversion/geotiff_grids.h"
#include "kestrel/inversion/shown_failure.h"
#include "kestrel/inversion/vertical_range.h"
#include "kestrel/observations/inversion_data_writer.h"
#include "kestrel/observations/observed_data_processing.h"

namespace ostrel::kestrel {
namespace {

std::filesystem::path with_extension(std::string_view name, std::string_view extension) {
  std::filesystem::path path(name);
  path.replace_extension(extension);
  return path;
}

// The ground the data are set on: the gridded topography, walked from the triangle of the
// datum before, its cell centres, and where the topography given reaches. None without a
// topography file.
data_ground ground_of(const inversion_writer& w) {
  data_ground ground;
  if (w.current.topo_type != topography_type::data_file) return ground;
  const mesh_topography& topography = w.topography;
  if (!topography.surface.empty())
    ground.at_point = [surface = &topography.surface, hint = std::int32_t{0}](
                          double x, double y) mutable { return surface->elevation_at(x, y, hint); };
  if (!topography.cell_grid.empty()) ground.cell_grid = &topography.cell_grid;
  ground.covered = [given = &topography.given](double x, double y) { return given->covers(x, y); };
  return ground;
}

// Says what became of the data read.
void report_data(Progress& progress, const placed_observations& data) {
  progress.add_line("Number of data read from file: " + integer_text(data.points_read));
  if (!data.passed_over_note.empty()) progress.add_line(data.passed_over_note);
  if (data.without_value > 0)
    progress.add_line("Number of data without a value: " + integer_text(data.without_value) +
                      (data.first_without_value_line > 0
                           ? ", the first on line " + integer_text(data.first_without_value_line)
                           : std::string()));
  // Points, or the nodes of a data grid, that no cell of the data region takes.
  progress.add_line("Number of data outside the data region: " + integer_text(data.outside_region));
  if (data.outside_topography > 0)
    progress.add_line("Number of data outside the topography: " +
                      integer_text(data.outside_topography));
}

// Names the data written that were raised onto ground the topography given does not reach
// (drawn from the ring of its mean elevation round the mesh): how many, and the largest
// rise. Data raised over the topography given are not named: there the ground of a column
// is the topography's own, to within a cell.
void report_raised_outside(const inversion_writer& w, const placed_observations& data,
                           const observation_window& window) {
  if (w.current.topo_type != topography_type::data_file) return;
  const topography_cover& given = w.topography.given;
  const raised_data raised =
      raised_written_data(w.current, w.checked.data_type_count, data, window,
                          [&given](double x, double y) { return !given.covers(x, y); });
  if (raised.count == 0) return;
  w.progress.add_line(
      "Number of data raised onto ground outside the topography: " + integer_text(raised.count) +
      ", by up to " + format_number(raised.largest, "0.0") + " m");
}

// Why a run placed no datum: what became of the points read.
std::string no_data_reason(const placed_observations& data, std::string_view file,
                           std::string_view source) {
  std::string text =
      "no observed datum lies on the mesh, so \"" + std::string(file) + "\" was not written: ";
  if (data.points_read == 0) return text + "no point was read from " + std::string(source);
  text += "of the " + integer_text(data.points_read) + " points read from " + std::string(source) +
          ", " + integer_text(data.without_value) + " had no value, " +
          integer_text(data.outside_region) + " lay outside the data region of the mesh and " +
          integer_text(data.outside_topography) + " outside the topography";
  if (data.grid_apart) {
    const auto& [nodes, region] = *data.grid_apart;
    text += "; its nodes span x " + map_range_text(nodes.west, nodes.east) + ", y " +
            map_range_text(nodes.south, nodes.north) + ", the data region x " +
            map_range_text(region.west, region.east) + ", y " +
            map_range_text(region.south, region.north) + ", in map coordinates";
  }
  return text;
}

}  // namespace

void read_observed_data(inversion_writer& w, const data_sources& sources,
                        placed_observations& data) {
  w.progress.add_line("Reading inversion data file");
  w.progress.set_caption("Read observed data file");
  // Data grids given as float GeoTIFFs are read through their converted grids.
  converted_data_grids grids(sources.d, w.prompt);
  const observed_data_inputs inputs{sources.d,    w.checked.data_type_count, w.design.mesh,
                                    ground_of(w), sources.transformer,       sources.session};
  long long readings = 0;
  try {
    throw_if_failed(process_inversion_data(inputs, data, readings, grids.prompt(), w.progress));
  } catch (const OwnMessage& failure) {
    throw grids.renamed(failure);  // the user never gave the converted grids' names
  }
  // The progress box counts every datum read, and says what became of them.
  report_data(w.progress, data);
  w.progress.set_caption("Read observed data file");
}

void lift_observed_data(const inversion_writer& w, placed_observations& data) {
  if (w.current.inversion_method == inversion_method::corvex) return;
  lift_data_to_ground(data, w.design.mesh, w.topography.air_cells);
}

void write_observation_files(const inversion_writer& w, const placed_observations& data,
                             output_mode mode, const std::filesystem::path& folder) {
  const inversion_definition& d = w.current;
  const new_mesh& mesh = w.design.mesh;
  w.progress.add_line("Writing observed data for use in the inversion");
  w.progress.set_caption("Write observed data");
  // Data that lie wholly below the mesh are refused before their file is written.
  if (d.inversion_method != inversion_method::corvex) check_data_in_mesh(mesh, data);
  const observation_window whole{1, mesh.nx + 1, 1, mesh.ny + 1};
  const int types = w.checked.data_type_count;
  const std::string_view name = observation_file_name(d);
  const bool labelled = d.line_column >= 1 || d.extra_value_column >= 1;
  const bool labels_replace = labelled && mode != output_mode::variation_with_data &&
                              d.inversion_method == inversion_method::corvex &&
                              d.integration_interval > 0;
  const auto write = [&](int imode, const std::filesystem::path& path) {
    const int nout = write_inversion_data(d, types, data, imode, path, whole, w.progress);
    // A run that places no datum leaves no file of an earlier run behind, and fails: the
    // batch files run on that file.
    if (nout == 0) {
      run_record::remove_file(path);
      const std::string source =
          d.data_file_type == 0
              ? "\"" + file_name_of_path(d.data_files[observed_data_file]) + "\" (data column " +
                    integer_text(d.data_columns[0]) + ")"
              : "the data grid \"" + file_name_of_path(d.data_files[observed_data_grid]) + "\"";
      throw Failure(no_data_reason(data, path.filename().string(), source));
    }
    return nout;
  };
  const int nout = write(plain_observations, folder / name);
  // Data of one cell beyond the number kept a cell are merged into it (the nearest its
  // centre is kept).
  if (d.data_file_type == 0)
    w.progress.add_line("Number of data merged into cells: " +
                        integer_text(data.observed_data_count - nout));
  w.progress.add_line("Number of data written: " + integer_text(nout));
  report_raised_outside(w, data, whole);
  if (mode == output_mode::variation_with_data || !labelled) return;
  write(labelled_observations,
        labels_replace ? folder / name : folder / with_extension(name, ".ref"));
}

}  // namespace ostrel::kestrel

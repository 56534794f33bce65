/*
 * Installs the observed-data steps by wrapping or replacing closures in the command's step set,
 * and all of them share one run record. The wrapped grid_topography step records the gridded
 * topography in the run. process_data then takes its ground from that topography, unless ground_at
 * is set, and process_topography lifts the placed data above its air cells. write_observations
 * writes the plain observation file and, for labelled definitions, a labelled file that either
 * replaces it or sits beside it as ".ref". The topography only applies to the data if
 * grid_topography has run before process_data.
 */
#include "kestrel/observations/observed_data_steps.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "fileio/run_files.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/observations/observation_file_writer.h"
#include "kestrel/observations/observed_data_processing.h"

namespace ostrel::kestrel {
namespace {

// replace_extension swaps the last extension or appends one, so "obs.txt" with ".ref" gives
// "obs.ref".
std::filesystem::path with_extension(std::string_view name, std::string_view extension) {
  std::filesystem::path path(name);
  path.replace_extension(extension);
  return path;
}

// Why a run placed no datum: what became of the points read.
std::string no_data_reason(const placed_observations& data, std::string_view file,
                           std::string_view source) {
  std::string text =
      "no observed datum lies on the mesh, so \"" + std::string(file) + "\" was not written: ";
  // With no point read, the counts of dropped points would all be zero, so only the source is
  // named.
  if (data.points_read == 0) return text + "no point was read from " + std::string(source);
  return text + "of the " + integer_text(data.points_read) + " points read from " +
         std::string(source) + ", " + integer_text(data.without_value) + " had no value, " +
         integer_text(data.outside_region) + " lay outside the data region of the mesh and " +
         integer_text(data.outside_topography) + " outside the topography";
}

}  // namespace

std::shared_ptr<observed_data_run> install_observed_data_steps(create_inversion_steps& steps,
                                                               const observed_data_command& command,
                                                               output_mode mode) {
  // The run is returned to the caller, and each step reads ground_at, session and prompt only when
  // it runs, so anything the caller sets before then is seen.
  auto run = std::make_shared<observed_data_run>();

  // Any grid_topography step already installed is kept and called after the address is recorded;
  // without one the step returns 0. The run holds only a pointer, not ownership, to the
  // topography.
  auto grid = steps.grid_topography;
  steps.grid_topography = [run, grid](mesh_topography& topography) {
    run->topography = &topography;
    return grid ? grid(topography) : 0;
  };

  steps.process_data = [run, command](long long& count) {
    const inversion_definition& d = command.design.current;
    const new_mesh& mesh = command.design.state.mesh;
    data_ground ground;
    // A ground_at function set on the run takes precedence over the triangulated surface.
    if (run->ground_at) {
      ground.at_point = run->ground_at;
    } else if (run->topography && !run->topography->surface.empty()) {
      // The triangulated topography, walked from the triangle of the datum before.
      const topography_surface* surface = &run->topography->surface;
      // Each process_data call starts a fresh hint at triangle 0, and the mutable lambda keeps
      // updating its own copy from one datum to the next.
      ground.at_point = [surface, hint = std::int32_t{0}](double x, double y) mutable {
        return surface->elevation_at(x, y, hint);
      };
    }
    if (run->topography && !run->topography->cell_grid.empty())
      ground.cell_grid = &run->topography->cell_grid;
    // covered is set whenever a topography exists, even when its surface or cell grid is empty.
    if (run->topography)
      ground.covered = [given = &run->topography->given](double x, double y) {
        return given->covers(x, y);
      };
    const observed_data_inputs inputs{
        d, command.checked.data_type_count, mesh, ground, command.transformer, run->session};
    Prompt& prompt = run->prompt != nullptr ? *run->prompt : command.design.prompt;
    const int status = process_inversion_data(inputs, run->data, count, prompt, command.progress);
    // The progress box counts every datum read; report_data says what became of them.
    count = run->data.points_read;
    return status;
  };

  steps.report_data = [run, command] {
    const placed_observations& data = run->data;
    Progress& progress = command.progress;
    if (!data.passed_over_note.empty()) progress.add_line(data.passed_over_note);
    // Data without a value are reported only when there are any, but the outside-region count is
    // always reported.
    if (data.without_value > 0)
      progress.add_line("Number of data without a value: " + integer_text(data.without_value) +
                        (data.first_without_value_line > 0
                             ? ", the first on line " + integer_text(data.first_without_value_line)
                             : std::string()));
    // Points, or the nodes of a data grid, that no cell of the data region takes.
    progress.add_line("Number of data outside the data region: " +
                      integer_text(data.outside_region));
    if (data.outside_topography > 0)
      progress.add_line("Number of data outside the topography: " +
                        integer_text(data.outside_topography));
  };

  auto topography_step = steps.process_topography;
  steps.process_topography = [run, command, topography_step]() {
    // A failing earlier topography step gives -1 before any lifting.
    if (topography_step && topography_step() != 0) return -1;
    const inversion_definition& d = command.design.current;
    if (d.inversion_method == inversion_method::corvex || run->topography == nullptr) return 0;
    const new_mesh& mesh = command.design.state.mesh;
    // The air cell count of each column is its top_cell minus one; a top_cell of 3 gives 2 air
    // cells.
    std::vector<int> air(run->topography->top_cell.size());
    std::transform(run->topography->top_cell.begin(), run->topography->top_cell.end(), air.begin(),
                   [](int top) { return top - 1; });
    lift_data_to_ground(run->data, mesh, air);
    return 0;
  };

  steps.write_observations = [run, command, mode](const std::filesystem::path& folder) {
    const inversion_definition& d = command.design.current;
    const new_mesh& mesh = command.design.state.mesh;
    // The window covers the whole mesh, columns 1 to nx+1 and rows 1 to ny+1.
    const observation_window whole{1, mesh.nx + 1, 1, mesh.ny + 1};
    const int types = command.checked.data_type_count;
    const std::string_view name = observation_file_name(d);
    const bool labelled = d.line_column >= 1 || d.extra_value_column >= 1;
    // The labelled file takes the plain file's name only for corvex runs with a positive
    // integration interval outside variation-with-data mode; otherwise it is written as ".ref".
    const bool labels_replace = labelled && mode != output_mode::variation_with_data &&
                                d.inversion_method == inversion_method::corvex &&
                                d.integration_interval > 0;
    int nout = 0;
    const auto write = [&](int imode, const std::filesystem::path& path) {
      const int status = write_inversion_data(d, types, run->data, imode, path, whole, nout,
                                              command.design.prompt, command.progress);
      // A run that places no datum leaves no file of an earlier run behind, and fails: the
      // batch files run on that file.
      if (status == 0 && nout == 0) {
        run_record::remove_file(path);
        // A point file is named with its data column; a data grid is named by its grid file.
        const std::string source =
            d.data_file_type == 0
                ? "\"" + file_name_of_path(d.data_files[observed_data_file]) + "\" (data column " +
                      integer_text(d.data_columns[0]) + ")"
                : "the data grid \"" + file_name_of_path(d.data_files[observed_data_grid]) + "\"";
        show_error(command.design.prompt, "generating the inversion files",
                   no_data_reason(run->data, path.filename().string(), source));
        return -1;
      }
      return status;
    };
    if (write(plain_observations, folder / name) != 0) return -1;
    // Data of one cell beyond the number kept a cell are merged into it (the nearest its
    // centre is kept).
    if (d.data_file_type == 0)
      command.progress.add_line("Number of data merged into cells: " +
                                integer_text(run->data.observed_data_count - nout));
    command.progress.add_line("Number of data written: " + integer_text(nout));
    // Variation-with-data runs and unlabelled definitions write only the plain file.
    if (mode == output_mode::variation_with_data || !labelled) return 0;
    if (labels_replace) return write(labelled_observations, folder / name);
    return write(labelled_observations, folder / with_extension(name, ".ref"));
  };
  return run;
}

}  // namespace ostrel::kestrel

/*
 * Writes the run folders of a tiled inversion: for each tile of the tiling a folder with its batch
 * file, inversion inputs, mesh, weights, starting model, data and topography, plus the top-level
 * insert_all.bat and iter_all.bat. Each public function builds a fresh tile_run over the writer
 * and its services and runs one step with it. tile_run holds only references to the writer's
 * definition, new mesh and tiling, plus two method flags; the expanded-mesh steps reset the mesh's
 * limits for each tile through set_expanded_mesh_limits. interpolate_existing_model fills the new
 * mesh's model that write_tile_models later writes, and write_tile_folders creates the tile
 * folders into which the other per-tile steps write.
 */
#include "kestrel/refinement/refinement_steps.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "fileio/file_copy.h"
#include "fileio/file_error.h"
#include "fileio/input_file.h"
#include "fileio/run_files.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"
#include "kestrel/files/mesh_window_writer.h"
#include "kestrel/files/model_file_writer.h"
#include "kestrel/files/weighting_file.h"
#include "kestrel/observations/inversion_data_writer.h"
#include "kestrel/refinement/mesh_file_difference.h"
#include "kestrel/refinement/model_interpolation.h"
#include "kestrel/refinement/tile_batch_file.h"
#include "kestrel/refinement/tile_geometry.h"
#include "kestrel/refinement/tile_input_files.h"
#include "kestrel/refinement/tile_names.h"
#include "kestrel/topography/topography_file_writer.h"
#include "kestrel/writer/generated_file.h"

namespace ostrel::kestrel {
namespace {

namespace fs = std::filesystem;

// A path text as a batch line carries it: "\" between its components.
std::string batch_path(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string folder_part(std::string_view path) {
  // Keeps the trailing separator: ..\model\a.den gives ..\model\, and a bare name gives an empty
  // string, which matrix_folder takes as no folder.
  const auto last = path.find_last_of("\\/");
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

// The path relative to a folder, as a batch line carries it.
std::string relative_to(const fs::path& folder, const std::string& path) {
  // base ends in '/' before relative_path computes the path from it, and the result gets
  // backslashes for the batch lines.
  std::string base = absolute_path_text(folder.string());
  base += '/';
  return batch_path(relative_path(base, absolute_path_text(path)));
}

// Copies the file over any file of the target name; a file already at the target stays.
// The file replaced is put back should the run fail.
void replace_copy(const fs::path& source, const fs::path& target) {
  std::error_code same_error;
  // Copying a file onto itself would delete it first, so a target that is the source is left
  // alone; the error code keeps equivalent from throwing when a path is missing.
  if (fs::exists(target) && fs::equivalent(source, target, same_error)) return;
  run_record::remove_file(target);
  copy_file_over(source, target);
}

// Deletes the files of the tile folder that are named (in any case, as the batch file's
// "if exist" finds them); each is put back should the run fail. One that stays (a folder
// of that name, a file that cannot be deleted) fails the run: the batch file would take it.
void remove_earlier_files(const fs::path& tile, const std::vector<std::string>& names) {
  std::vector<fs::path> found;
  std::error_code error;
  // A missing or unreadable folder yields no entries through the error code. Matches are collected
  // first and deleted afterwards, so deleting does not disturb the iteration.
  for (const auto& entry : fs::directory_iterator(tile, error)) {
    const std::string name = entry.path().filename().string();
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& stale) { return equal_case_blind(name, stale); }))
      found.push_back(entry.path());
  }
  for (const fs::path& path : found)
    if (const int reason = run_record::remove_file(path))
      throw FileError("delete", path, reason, " left by an earlier run");
}

class tile_run {
 public:
  // The two flags are computed once from the current definition; d_, mesh_ and tiling_ alias the
  // writer's own objects.
  tile_run(inversion_writer& w, const refinement_services& s)
      : w_(w),
        s_(s),
        d_(w.current),
        mesh_(w.design.mesh),
        tiling_(w.design.tiling),
        corvex_(d_.inversion_method == inversion_method::corvex),
        magnetic_(uses_magnetic_names(d_)) {}

  void interpolate(model_values& values) {
    // The cell grid, and with it the mask, is passed only for data-file topography;
    // writer_interpolation does not use it for Corvex.
    const interpolation_request request = writer_interpolation(
        corvex_, w_.existing_mesh, w_.topography.node_grid,
        d_.topo_type == topography_type::data_file ? std::span<const float>(w_.topography.cell_grid)
                                                   : std::span<const float>());
    interpolate_model_to_mesh(request, mesh_, values, w_.existing_mesh, *s_.model, w_.progress);
  }

  void folders(const fs::path& folder) {
    // v5 methods get the thread count as a suffix in the batch context; other methods get an empty
    // one.
    const std::string suffix =
        is_v5_method(d_.inversion_method) ? " " + integer_text(d_.number_of_threads) : "";
    // Tiles run x outer, y inner, so tile (1, 1) comes first; copy_or_write_inputs relies on that,
    // because later tiles copy the inputs written for it.
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy) {
        const std::string name = tile_name(tiling_, ix, jy);
        w_.progress.add_line("Creating inversion input and batch files for " + name);
        const fs::path tile = folder / name;
        // A folder that cannot be made fails at its first file, with the cause.
        RunFiles::make_folder(tile);
        // Must run before the inputs are copied below: it compares the folder's sensitivity inputs
        // with the tile's copies from an earlier run, which replace_copy would overwrite.
        remove_earlier_results(folder, tile);
        tile_batch_context context{d_,
                                   w_.checked,
                                   mesh_,
                                   tiling_,
                                   suffix,
                                   relative_to(tile, w_.existing_mesh.mesh_path),
                                   s_.model ? relative_to(tile, s_.model->model_path) : ""};
        // Only Corvex with tile_coarse_model 1 looks for the coarse model's sensitivity folder,
        // which may open a dialog.
        const std::string matrix =
            corvex_ && d_.tile_coarse_model == 1 ? matrix_folder(tile, context) : "";
        write_generated_file(folder / (name + ".bat"), tile_batch_text(context, ix, jy, matrix));
        for (const char* input : sensitivity_inputs()) replace_copy(folder / input, tile / input);
        copy_or_write_inputs(folder, tile, ix == 1 && jy == 1);
      }
    // Runs after the loop so that every tile name written this time is known.
    name_earlier_tiles(folder);
  }

  void meshes(const fs::path& folder) {
    // k is the z cell count of each tile mesh; the whole mesh carries node topography only when
    // the extension asks for it.
    const int k = tile_z_cells(d_, mesh_);
    const mesh_extension extension = tile_mesh_extension();
    mesh_geometry whole = geometry_of(mesh_);
    if (extension.has_topography) whole.node_topography = w_.topography.node_grid;
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy) {
        const fs::path path = folder / tile_name(tiling_, ix, jy) / "mesh";
        with_tile_mesh(ix, jy, k, whole,
                       [&](const node_window& window, const mesh_geometry& geometry) {
                         write_mesh_file(path, window, geometry, extension);
                       });
      }
    // Weights are written with the meshes, so this step produces them too.
    weights(folder);
  }

  void weights(const fs::path& folder) {
    // Only weighting mode 1 with weights present writes w.dat; any other setting leaves the tiles
    // without one.
    if (d_.smoothness_weighting != 1 || d_.smoothness_weights.empty()) return;
    const int k = tile_z_cells(d_, mesh_);
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy) {
        // For an expanded mesh the limits are set for this tile before its axes are taken.
        if (expanded()) set_expanded_mesh_limits(mesh_, tiling_, ix, jy);
        const tile_axis x = x_axis(ix), y = y_axis(jy);
        write_weighting_files(2, d_.smoothness_weights,
                              folder / tile_name(tiling_, ix, jy) / "w.dat", x.count(), y.count(),
                              k);
      }
  }

  std::vector<std::string> layout_differences(const fs::path& folder) {
    std::vector<std::string> differences;
    const auto compare = [&](const std::string& name, const node_window& window,
                             const mesh_geometry& geometry) {
      std::string difference =
          mesh_file_difference(folder / name, name, mesh_window(window, geometry));
      if (!difference.empty()) differences.push_back(std::move(difference));
    };
    // Compares the whole mesh at folder/mesh first, then each tile's mesh, against what this
    // layout writes; an empty list means all match. No service is used, and expanded tiles reset
    // the mesh limits as they go.
    const mesh_geometry whole = geometry_of(mesh_);
    compare("mesh", whole_mesh_window(mesh_.nx, mesh_.ny, mesh_.nz), whole);
    const int k = tile_z_cells(d_, mesh_);
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy)
        with_tile_mesh(ix, jy, k, whole,
                       [&](const node_window& window, const mesh_geometry& geometry) {
                         compare(tile_name(tiling_, ix, jy) + "/mesh", window, geometry);
                       });
    return differences;
  }

  void models(const fs::path& folder) {
    const std::string refined = magnetic_ ? "refined.sus" : "refined.den";
    // replace_copy leaves the file alone when both names are the same file.
    replace_copy(folder / refined, folder / tile_result_name(d_));
    const int k = tile_z_cells(d_, mesh_);
    const std::string name = corvex_ ? (magnetic_ ? "mag_tile.sus" : "grav_tile.den")
                                     : (magnetic_ ? "maginv3d.sus" : "gzinv3d.den");
    // Without an existing model the null value is -1 and the scale 1; a scale of zero or below
    // also falls back to 1.
    const float null_value = s_.model ? s_.model->model_null : -1.0f;
    const float scale = s_.model && s_.model->model_scale > 0 ? s_.model->model_scale : 1.0f;
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy) {
        w_.progress.add_line("Writing model file for " + tile_name(tiling_, ix, jy));
        const fs::path path = folder / tile_name(tiling_, ix, jy) / name;
        // An expanded tile gets a model built for its own mesh and written whole; otherwise the
        // tile's window of the new model is written together with the full mesh dimensions.
        if (expanded()) {
          set_expanded_mesh_limits(mesh_, tiling_, ix, jy);
          const std::vector<float> values = make_expanded_tile_model(mesh_, tiling_, ix, jy, k + 1);
          const int ex = x_axis(ix).count(), ey = y_axis(jy).count();
          write_model_file(path, whole_mesh_window(ex, ey, k), ex, ey, k, values, null_value, scale,
                           w_.progress);
        } else {
          write_model_file(path, tile_nodes(ix, jy, k), mesh_.nx, mesh_.ny, mesh_.nz, mesh_.model,
                           null_value, scale, w_.progress);
        }
      }
  }

  void data(const fs::path& folder) {
    text_lines insert, iterate;
    // iter_all.bat collects failing tile names in failed_tiles; insert_all.bat first deletes or
    // renames files an earlier run left behind.
    iterate.add("@set failed_tiles=");
    insert.add("").add("rem Clean up any previously merged data files").add("");
    insert.add("@if exist corvex_weights.dat del corvex_weights.dat");
    insert.add("@if exist corvex.old del corvex.old");
    // The magnetic pair renames corvex.sus, the gravity pair corvex.den, and each then copies the
    // refined model into its place.
    if (is_magnetic_corvex_data(d_))
      insert.add("@if exist corvex.sus ren corvex.sus corvex.old")
          .add("@if exist refined.sus copy refined.sus corvex.sus");
    else
      insert.add("@if exist corvex.den ren corvex.den corvex.old")
          .add("@if exist refined.den copy refined.den corvex.den");
    insert.add("@if exist error.dat del error.dat").add("");

    // Element 0 set walks by rows (y outer), element 1 reverses y and element 2 reverses x: with 2
    // x 2 tiles, by rows and top down, the order is (1,2), (2,2), (1,1), (2,1).
    const bool by_row = d_.tile_order[0] == 1;
    const bool top_down = d_.tile_order[1] == 1;
    const bool right_left = d_.tile_order[2] == 1;
    const int outer_count = by_row ? tiling_.nyt : tiling_.nxt;
    const int inner_count = by_row ? tiling_.nxt : tiling_.nyt;
    const auto x_of = [&](int n) { return right_left ? tiling_.nxt - n + 1 : n; };
    const auto y_of = [&](int n) { return top_down ? tiling_.nyt - n + 1 : n; };
    for (int outer = 1; outer <= outer_count; ++outer) {
      for (int inner = 1; inner <= inner_count; ++inner) {
        const int ix = x_of(by_row ? inner : outer);
        const int jy = y_of(by_row ? outer : inner);
        const std::string numbers = tile_numbers(tiling_, ix, jy);
        w_.progress.add_line("Processing tile " + numbers);
        // The tile's data file is written whatever the count; without a data service the count is
        // 0.
        const long long n = write_data_of_tile(folder, ix, jy);
        // A tile with no more than tile_min_points data, or flagged as skipped, still appears in
        // both scripts, commented out with rem.
        const std::string p = n > d_.tile_min_points && !skipped(ix, jy) ? "" : "rem ";
        iterate.add("rem Num data " + integer_text(n));
        iterate.add(p + "call tile" + numbers + ".bat");
        iterate.add(p + "@if %errorlevel% neq 0 set failed_tiles=%failed_tiles% " +
                    tile_name(tiling_, ix, jy));
        insert.add("rem Boundaries: " + tile_core_coordinates(mesh_, tiling_, ix, jy));
        insert.add(p + "cd tile" + numbers);
        insert.add(p + tile_insert_line(d_, tiling_, ix, jy, d_.cell_count[axis_z]));
        insert.add(p + "cd ..");
        insert.add("");
      }
      insert.add("");
      iterate.add("");
    }
    // Exits 0 when no call failed, else lists the failed tiles and exits 1.
    iterate.add("@if not defined failed_tiles exit /b 0")
        .add("@echo Tiles that failed:%failed_tiles%")
        .add("@exit /b 1");
    write_generated_file(folder / "insert_all.bat", insert.text());
    write_generated_file(folder / "iter_all.bat", iterate.text());
  }

  void topography(const fs::path& folder) {
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy) {
        w_.progress.add_line("Processing tile " + tile_numbers(tiling_, ix, jy));
        if (expanded()) set_expanded_mesh_limits(mesh_, tiling_, ix, jy);
        mesh_grid grid;
        mesh_topography part;
        tile_topography_part(mesh_, w_.topography, tiling_, ix, jy, expanded(), corvex_, grid,
                             part);
        // The node range covers the whole of the tile's grid; Corvex tiles write nodes and
        // columns, other methods columns only.
        write_topo_file(folder / tile_name(tiling_, ix, jy) / "topo.dat", d_.inversion_method,
                        d_.topo_shift_option, grid, part, {1, grid.nx + 1, 1, grid.ny + 1},
                        corvex_ ? topo_nodes_and_columns : topo_columns_only);
      }
  }

 private:
  // Any use_expanded_mesh value of 1 or more counts as expanded.
  bool expanded() const { return d_.use_expanded_mesh >= 1; }

  bool skipped(int ix, int jy) const {
    const auto& flags = tiling_.skip_flags;
    // Flags are stored row by row, ix fastest: with nxt = 3, tile (2, 2) is flag 4. A tile past
    // the end of the list is not skipped.
    const std::size_t at = static_cast<std::size_t>(jy - 1) * tiling_.nxt + (ix - 1);
    return at < flags.size() && flags[at] != 0;
  }

  tile_axis x_axis(int ix) const { return tile_x_axis(tiling_, ix, expanded()); }
  tile_axis y_axis(int jy) const { return tile_y_axis(tiling_, jy, expanded()); }

  // Calls `use` with the node window and the arrays that the mesh file of tile (ix, jy)
  // holds, with k z cells: of an expanded tile its own mesh, else its window of `whole`.
  template <class Use>
  void with_tile_mesh(int ix, int jy, int k, const mesh_geometry& whole, const Use& use) {
    // Unexpanded tiles share the whole geometry and differ only in the node window; an expanded
    // tile first sets the mesh limits, then gets its own mesh, built with k + 1, written whole.
    if (!expanded()) return use(tile_nodes(ix, jy, k), whole);
    set_expanded_mesh_limits(mesh_, tiling_, ix, jy);
    const expanded_tile_mesh tile = make_expanded_tile_mesh(mesh_, tiling_, ix, jy, k + 1);
    use(whole_mesh_window(static_cast<int>(tile.x_widths.size()),
                          static_cast<int>(tile.y_widths.size()), k),
        geometry_of(tile));
  }

  // The nodes of the new mesh under tile (ix, jy): its windows with their overlap, and z
  // nodes 1 to k + 1.
  node_window tile_nodes(int ix, int jy, int k) const {
    // at() throws for a tile index outside the tiling's windows.
    const tile_window& xw = tiling_.x_tile_windows.at(ix - 1);
    const tile_window& yw = tiling_.y_tile_windows.at(jy - 1);
    return {xw.start_with_overlap,
            xw.end_with_overlap,
            yw.start_with_overlap,
            yw.end_with_overlap,
            1,
            k + 1};
  }

  // Data and the files that depend on them are rewritten only in create mode.
  bool writes_tile_data() const { return s_.mode == output_mode::create; }

  // Deletes what an earlier run left in the tile folder that this run's batch file would
  // take for its own: the restart file, which sends it to the restart branch; the
  // sensitivity matrices, on which it skips the sensitivities, unless the tile's mesh, data
  // and sensitivity inputs stay as they were (with those Heron set aside, from which it
  // would go on); and, when the data are written anew, the tile's data and the observation
  // file on which it skips the forward model (a tile without data this time keeps none).
  void remove_earlier_results(const fs::path& folder, const fs::path& tile) const {
    // Names are matched case-blind. The restart file goes always; the matrices, with .partial
    // copies for Corvex, go when data are rewritten or an input changed; .obs, and .dat outside
    // Corvex, go in create mode.
    std::vector<std::string> names{tile_restart_name(d_)};
    if (writes_tile_data() || sensitivity_inputs_change(folder, tile))
      for (const std::string& matrix : tile_matrix_names(d_, w_.checked)) {
        names.push_back(matrix);
        if (corvex_) names.push_back(matrix + ".partial");
      }
    if (writes_tile_data()) {
      const std::string stem = magnetic_ ? "mag" : "grav";
      names.push_back(stem + ".obs");
      if (!corvex_) names.push_back(stem + ".dat");
    }
    remove_earlier_files(tile, names);
  }

  bool sensitivity_inputs_change(const fs::path& folder, const fs::path& tile) const {
    // The first differing input returns true; a method with no sensitivity inputs never counts as
    // changed.
    for (const char* input : sensitivity_inputs())
      if (!same_content(folder / input, tile / input)) return true;
    return false;
  }

  // Names the tile folders and tile batch files of an earlier layout, which this run does
  // not write and "iter_all.bat" does not call. They stay: their folders may hold the
  // results of that layout's inversions.
  void name_earlier_tiles(const fs::path& folder) const {
    std::set<std::string> written;
    for (int ix = 1; ix <= tiling_.nxt; ++ix)
      for (int jy = 1; jy <= tiling_.nyt; ++jy) written.insert(tile_name(tiling_, ix, jy));
    std::set<std::string> earlier;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      std::string name = entry.path().filename().string();
      // A .bat file is compared by its name without the extension, a folder by its own name.
      const bool batch_file = name.ends_with(".bat") && !entry.is_directory(error);
      if (batch_file) name.resize(name.size() - 4);
      if ((batch_file || entry.is_directory(error)) && is_tile_name(name) &&
          !written.contains(name))
        earlier.insert(name);
    }
    // Nothing is deleted: the names are only reported, in the set's sorted order.
    if (earlier.empty()) return;
    std::string line =
        "Tiles of an earlier layout are left as they were; iter_all.bat and insert_all.bat do "
        "not call them:";
    for (const std::string& name : earlier) line += " " + name;
    w_.progress.add_line(line);
  }

  static bool is_tile_name(std::string_view name) {
    // tile0102 passes, while tile12 (too short) and tile01a2 fail.
    if (!name.starts_with("tile") || name.size() < 8) return false;
    name.remove_prefix(4);
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  std::vector<const char*> sensitivity_inputs() const {
    // The list is copied into each tile and checked for changes before matrices are deleted;
    // gravity v2 has none, so it copies nothing and never counts as changed.
    switch (d_.inversion_method) {
      case inversion_method::ubc_magnetic_v5:
        return {"mag_weights.inp", "magsen3d.inp"};
      case inversion_method::ubc_magnetic_v3:
      case inversion_method::ubc_magnetic_v4:
        return {"magsen3d.inp"};
      case inversion_method::ubc_gravity_v5:
        return {"gz_weights.inp", "gzsen3d.inp"};
      case inversion_method::ubc_gravity_v3:
        return {"gzsen3d.inp"};
      case inversion_method::corvex:
        return {"pelorus.inp"};
      case inversion_method::ubc_gravity_v2:
        break;
    }
    return {};
  }

  void copy_or_write_inputs(const fs::path& folder, const fs::path& tile, bool first) {
    // Inputs are generated in create mode for the whole new mesh's dimensions, once for restart 0
    // and once for restart 1.
    const inversion_run run{d_, w_.checked, output_mode::create, mesh_.nx, mesh_.ny, mesh_.nz, ""};
    for (int restart = 0; restart <= 1; ++restart) {
      const generated_file file = tile_inversion_input_file(run, restart);
      // Only the first tile generates them; the others copy its files, so every tile gets the same
      // inputs.
      if (first)
        write_generated_file(tile / file.name, file.text);
      else
        replace_copy(folder / tile_name(tiling_, 1, 1) / file.name, tile / file.name);
    }
  }

  // The folder of the coarse model's sensitivity files relative to the tile folder: the
  // existing model's folder, or where the user finds the file when it is not there.
  std::string matrix_folder(const fs::path& tile, const tile_batch_context& context) {
    std::string folder = folder_part(context.existing_model);
    if (folder.empty()) folder = "..\\..\\";
    // corvex.mtx for a single data type, else the first sensitivity file.
    const std::string file =
        w_.checked.data_type_count <= 1 ? "corvex.mtx" : w_.checked.sensitivity_files[0];
    std::string native = folder;
    // Backslashes go back to '/' so the folder can be joined to the tile path for the existence
    // check.
    std::replace(native.begin(), native.end(), '\\', '/');
    if (fs::exists(tile / native / file)) return folder;
    std::optional<std::string> chosen;
    if (s_.dialogs) {
      FileDialogRequest request;
      request.title = "Select the location of the coarse model MTX file";
      request.filter = "MTX files|*.mtx|All files (*.*)|*.*";
      request.initial_folder = ".";
      chosen = s_.dialogs->open_file(request);
    }
    if (!chosen) {
      w_.prompt.show_message(
          "Warning: The tiling may not work correctly if the MTX file does not exist when the "
          "inversion is run");
      return "..\\..\\";
    }
    // A chosen file gives only its folder, relative to the tile, with a trailing backslash.
    return folder_part(relative_to(tile, *chosen));
  }

  mesh_extension tile_mesh_extension() const {
    mesh_extension extension;
    // Topography is written into the meshes only for Corvex with data-file topography and a node
    // grid of exactly (nx + 1) * (ny + 1) values, 20 for nx = 4 and ny = 3; otherwise the default
    // extension is returned.
    if (d_.topo_type != topography_type::data_file || !corvex_) return extension;
    const std::size_t nodes = static_cast<std::size_t>(mesh_.nx + 1) * (mesh_.ny + 1);
    if (w_.topography.node_grid.size() != nodes) return extension;
    extension.write_extension = true;
    extension.has_topography = true;
    // Format 5 is the draped frame, using the existing mesh's drape top and base.
    extension.format_code = 5;
    extension.drape_top = w_.existing_mesh.drape_top;
    extension.drape_base = w_.existing_mesh.drape_base;
    return extension;
  }

  long long write_data_of_tile(const fs::path& folder, int ix, int jy) {
    // Without a data service no file is written and the count is 0, which data() comments out
    // unless tile_min_points is negative.
    if (!s_.data) return 0;
    const tile_window& xw = tiling_.x_tile_windows.at(ix - 1);
    const tile_window& yw = tiling_.y_tile_windows.at(jy - 1);
    const std::string stem = magnetic_ ? "mag" : "grav";
    // Reference files (.dat) are used only outside Corvex and when tile_use_reference is 1.
    const std::string extension = d_.tile_use_reference == 1 && !corvex_ ? ".dat" : ".obs";
    // The refined area ends at its far edges' nodes, and a window that reaches one takes
    // the data on it.
    const observation_window window{xw.start_with_overlap,
                                    xw.end_with_overlap,
                                    yw.start_with_overlap,
                                    yw.end_with_overlap,
                                    xw.end_with_overlap == mesh_.core_last[0],
                                    yw.end_with_overlap == mesh_.core_last[1]};
    return write_inversion_data(d_, w_.checked.data_type_count, *s_.data, plain_observations,
                                folder / tile_name(tiling_, ix, jy) / (stem + extension), window,
                                w_.progress);
  }

  // mesh_ and tiling_ are non-const because the expanded steps set the mesh limits through them.
  inversion_writer& w_;
  const refinement_services& s_;
  const inversion_definition& d_;
  new_mesh& mesh_;
  tiling_state& tiling_;
  bool corvex_, magnetic_;
};

}  // namespace

void interpolate_existing_model(inversion_writer& w, const refinement_services& s) {
  w.progress.add_line("Interpolating current inversion model");
  w.progress.set_caption("Interpolate current model file");
  model_values& model = w.design.mesh.model;
  // With no model service or no model loaded, the new model is set to zeros instead of
  // interpolated.
  if (s.model == nullptr || !w.existing_model.model_loaded) {
    std::fill(model.begin(), model.end(), 0.0f);
    return;
  }
  tile_run(w, s).interpolate(model);
}

void write_tile_folders(inversion_writer& w, const refinement_services& s, const fs::path& folder) {
  w.progress.set_caption("Write inversion run files");
  tile_run(w, s).folders(folder);
}

std::vector<std::string> tile_layout_differences(inversion_writer& w, const fs::path& folder) {
  // Comparing layouts reads no service, so an empty set is passed.
  const refinement_services none;
  return tile_run(w, none).layout_differences(folder);
}

void write_tile_meshes(inversion_writer& w, const refinement_services& s, const fs::path& folder) {
  tile_run(w, s).meshes(folder);
}

void write_tile_weights(inversion_writer& w, const fs::path& folder) {
  // Writing weights reads no service either.
  const refinement_services none;
  tile_run(w, none).weights(folder);
}

void write_tile_models(inversion_writer& w, const refinement_services& s, const fs::path& folder) {
  tile_run(w, s).models(folder);
}

void write_tile_data(inversion_writer& w, const refinement_services& s, const fs::path& folder) {
  tile_run(w, s).data(folder);
}

void write_tile_topography(inversion_writer& w, const refinement_services& s,
                           const fs::path& folder) {
  tile_run(w, s).topography(folder);
}

}  // namespace ostrel::kestrel

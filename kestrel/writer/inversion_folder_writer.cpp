/*
 * Writes the folder's method inputs, batch files, optional "w.dat", new mesh file and new model
 * file, each announced on the shared Progress with a line and a caption. Every entry point reads
 * the same inversion_writer bundle. When write_input_files writes a weighting input, it also sets
 * the run's thread suffix, so batch files written afterwards can carry the thread count.
 */
#include "kestrel/writer/inversion_folder_writer.h"

#include <algorithm>

#include "common/number_format.h"
#include "fileio/run_files.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/files/mesh_window_writer.h"
#include "kestrel/files/model_file_writer.h"
#include "kestrel/files/weighting_file.h"
#include "kestrel/writer/inversion_input_files.h"
#include "kestrel/writer/run_batch_files.h"
#include "kestrel/writer/sensitivity_input_files.h"

namespace ostrel::kestrel {
namespace {

void write_file(const std::filesystem::path& folder, const generated_file& file) {
  // File names are relative, so every generated file lands directly inside the folder.
  write_generated_file(folder / file.name, file.text);
}

bool refined(const inversion_definition& d) {
  return d.refinement_mode == refinement_mode::refined;
}

// The drape of the Corvex mesh: from the lowest topography down through the mesh's depth,
// or the existing mesh's drape in refinement mode.
void set_drape(const inversion_writer& w, mesh_extension& extension) {
  if (refined(w.current)) {
    extension.drape_top = w.existing_mesh.drape_top;
    extension.drape_base = w.existing_mesh.drape_base;
    return;
  }
  const auto& nodes = w.topography.node_grid;
  const auto& cells = w.topography.cell_grid;
  // write_new_mesh calls this only when node_grid has (nx+1)(ny+1) entries, so the grid is not
  // empty here; the cell grid may be empty and is then ignored.
  float lowest = *std::min_element(nodes.begin(), nodes.end());
  if (!cells.empty()) lowest = std::min(lowest, *std::min_element(cells.begin(), cells.end()));
  const new_mesh& mesh = w.design.mesh;
  extension.drape_top = lowest;
  // The mesh depth is the first z node minus the last. For example, lowest 120 with z nodes
  // running from 0 to -500 gives a top of 120 and a base of -380.
  extension.drape_base = static_cast<float>(lowest - (mesh.z_nodes.front() - mesh.z_nodes.back()));
}

}  // namespace

void write_input_files(const inversion_writer& w, const std::filesystem::path& folder,
                       inversion_run& run) {
  w.progress.add_line("Creating inversion parameter files");
  if (run.writes_sensitivity()) {
    w.progress.set_caption("Write sensitivity input file");
    // The thread suffix is set only when a weighting input is produced; for example, 8 threads
    // gives " 8".
    if (const auto weighting = weighting_input_file(run)) {
      write_file(folder, *weighting);
      run.thread_suffix = " " + integer_text(w.current.number_of_threads);
    }
    if (const auto sensitivity = sensitivity_input_file(run)) write_file(folder, *sensitivity);
  }
  w.progress.set_caption("Write inversion input file");
  write_file(folder, inversion_input_file(run, 0));
  // In refinement mode a second input is written with restart 1, which is the ".restart" twin.
  if (refined(w.current)) write_file(folder, inversion_input_file(run, 1));
}

void write_run_files(const inversion_writer& w, const std::filesystem::path& folder,
                     const inversion_run& run) {
  const inversion_definition& d = w.current;
  w.progress.add_line("Creating inversion batch file");
  w.progress.set_caption("Write inversion run file");
  for (const generated_file& file : run_batch_files(run)) write_file(folder, file);
  // This is the same test weighting_file_made uses in the input writer, so "w.dat" exists exactly
  // when the input names it.
  if (d.smoothness_weighting != 1 || d.smoothness_weights.empty()) return;
  const new_mesh& mesh = w.design.mesh;
  write_weighting_files(2, d.smoothness_weights, folder / "w.dat", mesh.nx, mesh.ny, mesh.nz);
}

void write_new_mesh(const inversion_writer& w, const std::filesystem::path& folder) {
  const inversion_definition& d = w.current;
  const new_mesh& mesh = w.design.mesh;
  // The topography block of the Corvex mesh needs the gridded topography.
  mesh_extension extension;
  // For example, nx 10 and ny 20 give 11 × 21 = 231 nodes; a topography grid of any other size
  // leaves the extension off.
  const std::size_t nodes = static_cast<std::size_t>(mesh.nx + 1) * (mesh.ny + 1);
  if (d.topo_type == topography_type::data_file && d.inversion_method == inversion_method::corvex &&
      w.topography.node_grid.size() == nodes) {
    extension.write_extension = true;
    extension.has_topography = true;
    extension.format_code = 5;
    set_drape(w, extension);
  }
  w.progress.add_line("Creating inversion mesh files");
  w.progress.set_caption("Write mesh file");
  mesh_geometry geometry = geometry_of(mesh);
  // The topography is attached to the geometry only when the extension block will carry it.
  if (extension.has_topography) geometry.node_topography = w.topography.node_grid;
  write_mesh_file(folder / "mesh", whole_mesh_window(mesh.nx, mesh.ny, mesh.nz), geometry,
                  extension);
}

std::string new_model_name(const inversion_definition& d) {
  // For example, refined with magnetic names gives "refined.sus", and not refined with gravity
  // names gives "model.den".
  return std::string(refined(d) ? "refined" : "model") + (uses_magnetic_names(d) ? ".sus" : ".den");
}

void write_new_model(const inversion_writer& w, const std::filesystem::path& folder) {
  const new_mesh& mesh = w.design.mesh;
  w.progress.add_line("Writing inversion model file");
  w.progress.set_caption("Write model file");
  const std::filesystem::path path = folder / new_model_name(w.current);
  run_record::remove_file(path);  // put back should the run fail
  // A scale of zero or below falls back to 1.
  const float scale = w.existing_model.model_scale > 0 ? w.existing_model.model_scale : 1.0f;
  write_model_file(path, whole_mesh_window(mesh.nx, mesh.ny, mesh.nz), mesh.nx, mesh.ny, mesh.nz,
                   mesh.model, w.existing_model.model_null, scale, w.progress);
}

}  // namespace ostrel::kestrel

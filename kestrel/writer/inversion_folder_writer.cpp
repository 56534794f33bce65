#include "kestrel/writer/inversion_folder_writer.h"

#include <algorithm>
#include <new>
#include <optional>

#include "common/error_message.h"
#include "common/folders.h"
#include "common/number_format.h"
#include "failure/failure.h"
#include "fileio/run_files.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/files/mesh_file_writer.h"
#include "kestrel/files/model_file_writer.h"
#include "kestrel/files/weighting_file.h"
#include "kestrel/mesh/mesh_memory.h"
#include "kestrel/writer/inversion_input_files.h"
#include "kestrel/writer/run_batch_files.h"
#include "kestrel/writer/sensitivity_input_files.h"

namespace ostrel::kestrel {
namespace {

// A step that failed after telling the user why: told apart so that the run ends without a
// second message.
class step_reported : public FailureKind<step_reported> {
 public:
  step_reported() : FailureKind("the step has shown why it failed") {}
};

void write_file(const std::filesystem::path& folder, const generated_file& file) {
  write_generated_file(folder / file.name, file.text);
}

class folder_run {
 public:
  folder_run(inversion_writer& w, const std::filesystem::path& fpath,
             kestrel::output_mode output_mode)
      : w_(w), d_(w.current), mesh_(w.design.mesh), folder_(fpath), run_{w.current,
                                                                         w.checked,
                                                                         output_mode,
                                                                         w.design.mesh.nx,
                                                                         w.design.mesh.ny,
                                                                         w.design.mesh.nz,
                                                                         ""} {}

  // Ends the run when a callee failed: quietly when it told the user why, else with the
  // step that failed as the cause.
  void check_status(int status, std::size_t shown_before, std::string_view step) const {
    if (status >= 0) return;
    if (w_.prompt.shown_count() != shown_before) throw step_reported();
    throw Failure(std::string(step) + " failed");
  }
  template <class Step, class... Args>
  void run(const Step& step, std::string_view what, Args&&... args) {
    if (!step) return;
    const std::size_t shown = w_.prompt.shown_count();
    check_status(step(std::forward<Args>(args)...), shown, what);
  }
  void run_step(const std::function<int(const std::filesystem::path&)>& step,
                std::string_view what) {
    run(step, what, folder_);
  }

  void write() {
    const bool refinement = d_.refinement_mode == refinement_mode::refined;
    const bool corvex = d_.inversion_method == inversion_method::corvex;
    const output_mode mode = run_.output_mode;
    mesh_extension extension;
    if (d_.topo_type == topography_type::data_file && corvex) {
      extension.write_extension = true;
      extension.has_topography = true;
      extension.format_code = 5;
    }

    w_.progress.hide_bar();
    w_.progress.set_busy(true);
    w_.progress.add_line("Creating inversion parameter files");
    if (run_.writes_sensitivity()) {
      w_.progress.set_caption("Write sensitivity input file");
      if (const auto weighting = weighting_input_file(run_)) {
        write_file(folder_, *weighting);
        run_.thread_suffix = " " + integer_text(d_.number_of_threads);
      }
      if (const auto sensitivity = sensitivity_input_file(run_)) write_file(folder_, *sensitivity);
    }
    w_.progress.set_caption("Write inversion input file");
    write_file(folder_, inversion_input_file(run_, 0));
    if (refinement) write_file(folder_, inversion_input_file(run_, 1));

    if (!refinement) {
      w_.progress.add_line("Creating inversion batch file");
      w_.progress.set_caption("Write inversion run file");
      for (const generated_file& file : run_batch_files(run_)) write_file(folder_, file);
      if (weighting_file_wanted()) {
        const std::size_t shown = w_.prompt.shown_count();
        check_status(write_weighting_files(2, d_.smoothness_weights, folder_ / "w.dat", mesh_.nx,
                                           mesh_.ny, mesh_.nz, w_.prompt),
                     shown, "writing the weighting file \"w.dat\"");
      }
    } else {
      w_.progress.set_caption("Write inversion run files");
      run_step(w_.steps.tile_folders, "writing the tile folders");
    }
    if (mode == output_mode::update || mode == output_mode::variation) return;

    if (d_.topo_type == topography_type::data_file) {
      w_.progress.add_line("Gridding topo data ");
      w_.progress.set_caption("Generate topo data");
      run(w_.steps.grid_topography, "gridding the topography", w_.topography);
    }
    // The topography block of the Corvex mesh needs the gridded topography.
    if (w_.topography.node_grid.size() != node_count()) extension = {};
    set_drape(extension, corvex, refinement);

    if (mode == output_mode::create) {
      write_mesh(extension);
      if (refinement) run_step(w_.steps.tile_meshes, "writing the tile meshes");
      write_model(refinement);
    }
    write_data();
    if (mode == output_mode::variation_with_data) return;

    if (refinement) run_step(w_.steps.tile_data, "writing the tile observation files");
    w_.progress.hide_bar();
    if (d_.topo_type == topography_type::data_file) {
      w_.progress.add_line("Writing topo data for use in the inversion");
      w_.progress.set_caption("Write topo data file");
      run_step(w_.steps.write_topography, "writing the topography file \"topo.dat\"");
      if (refinement) run_step(w_.steps.tile_topography, "writing the tile topography files");
    }
  }

 private:
  bool weighting_file_wanted() const {
    return d_.smoothness_weighting == 1 && !d_.smoothness_weights.empty();
  }

  std::size_t node_count() const {
    return static_cast<std::size_t>(mesh_.nx + 1) * static_cast<std::size_t>(mesh_.ny + 1);
  }

  // The drape of the Corvex mesh: from the lowest topography down through the mesh's
  // depth, or the existing mesh's drape in refinement mode.
  void set_drape(mesh_extension& extension, bool corvex, bool refinement) const {
    if (!corvex || d_.topo_type != topography_type::data_file || !extension.write_extension) return;
    if (refinement) {
      extension.drape_top = w_.existing_mesh.drape_top;
      extension.drape_base = w_.existing_mesh.drape_base;
      return;
    }
    const auto& nodes = w_.topography.node_grid;
    const auto& cells = w_.topography.cell_grid;
    float lowest = *std::min_element(nodes.begin(), nodes.end());
    if (!cells.empty()) lowest = std::min(lowest, *std::min_element(cells.begin(), cells.end()));
    extension.drape_top = lowest;
    extension.drape_base =
        static_cast<float>(lowest - (mesh_.z_nodes.front() - mesh_.z_nodes.back()));
  }

  void write_mesh(const mesh_extension& extension) {
    w_.progress.add_line("Creating inversion mesh files");
    w_.progress.set_caption("Write mesh file");
    mesh_geometry geometry = geometry_of(mesh_);
    if (extension.has_topography) geometry.node_topography = w_.topography.node_grid;
    const std::size_t shown = w_.prompt.shown_count();
    check_status(write_mesh_file(folder_ / "mesh", whole_mesh_window(mesh_.nx, mesh_.ny, mesh_.nz),
                                 geometry, extension, w_.prompt),
                 shown, "writing the mesh file \"mesh\"");
  }

  void write_model(bool refinement) {
    if (refinement) {
      w_.progress.add_line("Interpolating current inversion model");
      w_.progress.set_caption("Interpolate current model file");
      if (w_.existing_model.model_loaded && w_.steps.interpolate_model)
        run(w_.steps.interpolate_model, "interpolating the model onto the new mesh", mesh_.model);
      else
        std::fill(mesh_.model.begin(), mesh_.model.end(), 0.0f);
    }
    w_.progress.add_line("Writing inversion model file");
    w_.progress.set_caption("Write model file");
    const bool magnetic = uses_magnetic_names(d_);
    const std::string name =
        std::string(refinement ? "refined" : "model") + (magnetic ? ".sus" : ".den");
    run_record::remove_file(folder_ / name);  // put back should the run fail
    const float scale = w_.existing_model.model_scale > 0 ? w_.existing_model.model_scale : 1.0f;
    const std::size_t shown = w_.prompt.shown_count();
    check_status(write_model_file(folder_ / name, whole_mesh_window(mesh_.nx, mesh_.ny, mesh_.nz),
                                  mesh_.nx, mesh_.ny, mesh_.nz, mesh_.model,
                                  w_.existing_model.model_null, scale, w_.progress, w_.prompt),
                 shown, "writing the model file \"" + name + "\"");
    if (refinement) run_step(w_.steps.tile_models, "writing the tile models");
  }

  void write_data() {
    w_.progress.add_line("Reading inversion data file");
    w_.progress.set_caption("Read observed data file");
    long long count = 0;
    run(w_.steps.process_data, "reading the observed data", count);
    w_.progress.add_line("Number of data read from file: " + integer_text(count));
    if (w_.steps.report_data) w_.steps.report_data();
    w_.progress.set_caption("Read observed data file");
    if (d_.topo_type == topography_type::data_file) {
      w_.progress.add_line("Ensuring reading elevations are consistent with topo");
      w_.progress.set_caption("Process topo data");
      run(w_.steps.process_topography, "setting the observed data on the topography");
    }
    w_.progress.add_line("Writing observed data for use in the inversion");
    w_.progress.set_caption("Write observed data");
    run_step(w_.steps.write_observations,
             "writing the observation file \"" + std::string(observation_file_name(d_)) + "\"");
  }

  inversion_writer& w_;
  const inversion_definition& d_;
  new_mesh& mesh_;
  std::filesystem::path folder_;
  inversion_run run_;
};

}  // namespace

std::string output_complete_message(const std::filesystem::path& folder) {
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return "Output complete: " + text;
}

int create_inversion(inversion_writer& writer, const std::filesystem::path& fpath,
                     output_mode outputMode, const std::function<void()>& written) {
  const std::string saved_folder = current_folder();
  std::optional<std::string> failure;  // the cause to show; empty when a step showed its own
  try {
    folder_run(writer, fpath, outputMode).write();
    if (written) written();
  } catch (const step_reported&) {
    failure.emplace();
  } catch (const std::bad_alloc&) {
    const new_mesh& mesh = writer.design.mesh;
    failure = mesh_memory_failure(mesh.nx, mesh.ny, mesh.nz);
  } catch (const std::exception& error) {
    failure = describe_exception(error);
  }
  if (failure) {
    writer.progress.set_busy(false);
    if (!failure->empty()) show_error(writer.prompt, "generating the inversion files", *failure);
    change_to_folder(saved_folder);
    return -1;
  }
  writer.progress.add_line("Inversion processing complete");
  writer.prompt.show_message(output_complete_message(fpath));
  change_to_folder(saved_folder);
  writer.design.mesh = new_mesh{};
  writer.topography = mesh_topography{};
  writer.progress.set_busy(false);
  return 0;
}

}  // namespace ostrel::kestrel

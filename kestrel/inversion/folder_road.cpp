#include "kestrel/inversion/folder_road.h"

#include <memory>
#include <new>

#include "common/error_message.h"
#include "common/folders.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/files/mesh_window_writer.h"
#include "kestrel/inversion/model_copies.h"
#include "kestrel/inversion/observation_steps.h"
#include "kestrel/inversion/shown_failure.h"
#include "kestrel/inversion/topography_steps.h"
#include "kestrel/mesh/mesh_memory.h"
#include "kestrel/refinement/mesh_file_difference.h"
#include "kestrel/refinement/refinement_steps.h"
#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {
namespace {

// What the writers of a run take from the command.
inversion_writer writer_of(create_command& c) {
  return {c.design.current, c.checked,       c.design.state, c.design.existing,
          c.existing_model, c.design.prompt, c.progress,     {}};
}

// One run of the road: what its steps share.
class folder_road {
 public:
  folder_road(create_command& c, const std::filesystem::path& folder, output_mode mode)
      : c_(c),
        d_(c.design.current),
        mode_(mode),
        folder_(folder),
        w_(writer_of(c)),
        run_{d_,
             c.checked,
             mode,
             c.design.state.mesh.nx,
             c.design.state.mesh.ny,
             c.design.state.mesh.nz,
             ""} {
    // Without a session of the caller's, this system's, which opens no database.
    if (c.session == nullptr) {
      unavailable_geosoft_ = platform::make_unavailable_geosoft();
      own_session_ = std::make_unique<GeosoftSession>(*unavailable_geosoft_, w_.prompt, "kestrel");
    }
    session_ = c.session != nullptr ? c.session : own_session_.get();
  }

  // The steps in the order they run. A step that fails throws, which ends the run: the
  // failure goes as it is to the boundary that shows it.
  void write() {
    const bool refined = d_.refinement_mode == refinement_mode::refined;
    const bool topography = d_.topo_type == topography_type::data_file;
    const data_sources sources{d_, c_.services.transformer, session_};
    const refinement_services tiles{&c_.existing_model, c_.dialogs, &data_, mode_};

    // The models first, where the inputs and batch files written next name them.
    copy_named_models(d_, c_.checked, folder_, w_.progress);
    write_input_files(w_, folder_, run_);  // weighting, sensitivity and inversion inputs
    if (!refined) write_run_files(w_, folder_, run_);
    if (refined) write_tile_folders(w_, tiles, folder_);
    if (refined && mode_ == output_mode::update) write_tile_weights(w_, folder_);
    if (mode_ == output_mode::update || mode_ == output_mode::variation) return;  // inputs only

    if (topography) grid_topography(w_, session_);
    if (mode_ == output_mode::create) {
      write_new_mesh(w_, folder_);
      if (refined) write_tile_meshes(w_, tiles, folder_);
      if (refined) interpolate_existing_model(w_, tiles);
      write_new_model(w_, folder_);
      if (refined) write_tile_models(w_, tiles, folder_);
    }
    if (c_.before_reading_data) c_.before_reading_data();  // a test's own step
    read_observed_data(w_, sources, data_);
    if (topography) null_air_cells(w_);
    if (topography) lift_observed_data(w_, data_);  // no datum below the ground
    write_observation_files(w_, data_, mode_, folder_);
    if (mode_ == output_mode::variation_with_data) return;  // inputs and data only

    if (refined) write_tile_data(w_, tiles, folder_);
    w_.progress.hide_bar();
    if (topography) write_topography(w_, folder_);
    if (topography && refined) write_tile_topography(w_, tiles, folder_);
  }

 private:
  create_command& c_;
  inversion_definition& d_;
  const output_mode mode_;
  const std::filesystem::path folder_;
  inversion_writer w_;
  inversion_run run_;
  placed_observations data_;
  std::unique_ptr<platform::GeosoftEnvironment> unavailable_geosoft_;
  std::unique_ptr<GeosoftSession> own_session_;
  GeosoftSession* session_ = nullptr;
};

// Shows the failure that ended the run, once: its own message as it is, nothing for a
// routine that has shown why itself, a failed allocation as the new mesh's need of memory,
// and any other failure as the cause of "An error occurred while generating the inversion
// files: ".
void show_road_failure(Prompt& prompt, const std::exception& failure, const new_mesh& mesh) {
  constexpr std::string_view action = "generating the inversion files";
  if (dynamic_cast<const shown_failure*>(&failure) != nullptr) return;
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    show_error(prompt, action, mesh_memory_failure(mesh.nx, mesh.ny, mesh.nz));
  else
    show_failure(prompt, action, failure);
}

}  // namespace

std::string output_complete_message(const std::filesystem::path& folder) {
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return "Output complete: " + text;
}

std::vector<std::string> folder_tile_differences(create_command& command,
                                                 const std::filesystem::path& folder) {
  inversion_writer w = writer_of(command);
  return tile_layout_differences(w, folder);
}

std::string folder_mesh_difference(create_command& command, const std::filesystem::path& path) {
  const new_mesh& mesh = command.design.state.mesh;
  return mesh_file_difference(
      path, path.string(),
      mesh_window(whole_mesh_window(mesh.nx, mesh.ny, mesh.nz), geometry_of(mesh)),
      "this definition");
}

int write_inversion_folder(create_command& command, const std::filesystem::path& folder,
                           output_mode mode, const std::function<void()>& written) {
  Prompt& prompt = command.design.prompt;
  Progress& progress = command.progress;
  const std::string saved_folder = current_folder();
  try {
    progress.hide_bar();
    progress.set_busy(true);
    folder_road(command, folder, mode).write();
    if (written) written();
  } catch (const std::exception& failure) {
    progress.set_busy(false);
    show_road_failure(prompt, failure, command.design.state.mesh);
    change_to_folder(saved_folder);
    return -1;
  }
  progress.add_line("Inversion processing complete");
  prompt.show_message(output_complete_message(folder));
  change_to_folder(saved_folder);
  command.design.state.mesh = new_mesh{};
  progress.set_busy(false);
  return 0;
}

}  // namespace ostrel::kestrel

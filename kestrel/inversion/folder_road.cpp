#include "kestrel/inversion/folder_road.h"

#include <memory>
#include <new>
#include <optional>

#include "common/error_message.h"
#include "common/folders.h"
#include "failure/failure.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/inversion/observation_steps.h"
#include "kestrel/inversion/topography_steps.h"
#include "kestrel/mesh/mesh_memory.h"
#include "kestrel/refinement/refinement_steps.h"
#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {
namespace {

// A step that failed after telling the user why: told apart so that the run ends without a
// second message.
class step_reported : public FailureKind<step_reported> {
 public:
  step_reported() : FailureKind("the step has shown why it failed") {}
};

// One run of the road: what its steps share.
class folder_road {
 public:
  folder_road(create_command& c, const std::filesystem::path& folder, output_mode mode)
      : c_(c),
        d_(c.design.current),
        mode_(mode),
        folder_(folder),
        w_{d_,
           c.checked,
           c.design.state,
           c.design.existing,
           c.existing_model,
           c.design.prompt,
           c.progress,
           {}},
        run_{d_,
             c.checked,
             mode,
             c.design.state.mesh.nx,
             c.design.state.mesh.ny,
             c.design.state.mesh.nz,
             ""},
        shown_(w_.prompt.shown_count()) {
    // Without a session of the caller's, this system's, which opens no database.
    if (c.session == nullptr) {
      unavailable_geosoft_ = platform::make_unavailable_geosoft();
      own_session_ = std::make_unique<GeosoftSession>(*unavailable_geosoft_, w_.prompt, "kestrel");
    }
    session_ = c.session != nullptr ? c.session : own_session_.get();
  }

  // The steps in the order they run. A step returns 0, or -1 after its message; step()
  // ends the run on -1, naming the step when it said nothing.
  void write() {
    const bool refined = d_.refinement_mode == refinement_mode::refined;
    const bool topography = d_.topo_type == topography_type::data_file;
    const data_sources sources{d_, c_.services.transformer, session_};
    const refinement_services tiles{&c_.existing_model, c_.dialogs, &data_};

    write_input_files(w_, folder_, run_);  // weighting, sensitivity and inversion inputs
    if (!refined) step(write_run_files(w_, folder_, run_), "writing the weighting file \"w.dat\"");
    if (refined) step(write_tile_folders(w_, tiles, folder_), "writing the tile folders");
    if (mode_ == output_mode::update || mode_ == output_mode::variation) return;  // inputs only

    if (topography) step(grid_topography(w_, session_), "gridding the topography");
    if (mode_ == output_mode::create) {
      step(write_new_mesh(w_, folder_), "writing the mesh file \"mesh\"");
      if (refined) step(write_tile_meshes(w_, tiles, folder_), "writing the tile meshes");
      if (refined)
        step(interpolate_existing_model(w_, tiles), "interpolating the model onto the new mesh");
      step(write_new_model(w_, folder_), "writing the model file \"" + new_model_name(d_) + "\"");
      if (refined) step(write_tile_models(w_, tiles, folder_), "writing the tile models");
    }
    if (c_.before_reading_data) c_.before_reading_data();  // a test's own step
    step(read_observed_data(w_, sources, data_), "reading the observed data");
    if (topography) step(null_air_cells(w_), "setting the observed data on the topography");
    if (topography) lift_observed_data(w_, data_);  // no datum below the ground
    step(write_observation_files(w_, data_, mode_, folder_),
         "writing the observation file \"" + std::string(observation_file_name(d_)) + "\"");
    if (mode_ == output_mode::variation_with_data) return;  // inputs and data only

    if (refined) step(write_tile_data(w_, tiles, folder_), "writing the tile observation files");
    w_.progress.hide_bar();
    if (topography) step(write_topography(w_, folder_), "writing the topography file \"topo.dat\"");
    if (topography && refined)
      step(write_tile_topography(w_, tiles, folder_), "writing the tile topography files");
  }

  // Ends the run when a step failed: quietly when a message came since the step before
  // (the step's own), else with the step as the cause.
  void step(int status, std::string_view what) {
    const std::size_t shown = shown_;
    shown_ = w_.prompt.shown_count();
    if (status >= 0) return;
    if (shown_ != shown) throw step_reported();
    throw Failure(std::string(what) + " failed");
  }

 private:
  create_command& c_;
  inversion_definition& d_;
  const output_mode mode_;
  const std::filesystem::path folder_;
  inversion_writer w_;
  inversion_run run_;
  std::size_t shown_;  // the messages shown before the step that runs
  placed_observations data_;
  std::unique_ptr<platform::GeosoftEnvironment> unavailable_geosoft_;
  std::unique_ptr<GeosoftSession> own_session_;
  GeosoftSession* session_ = nullptr;
};

}  // namespace

std::string output_complete_message(const std::filesystem::path& folder) {
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return "Output complete: " + text;
}

int write_inversion_folder(create_command& command, const std::filesystem::path& folder,
                           output_mode mode, const std::function<void()>& written) {
  Prompt& prompt = command.design.prompt;
  Progress& progress = command.progress;
  const std::string saved_folder = current_folder();
  std::optional<std::string> failure;  // the cause to show; empty when a step showed its own
  try {
    progress.hide_bar();
    progress.set_busy(true);
    folder_road(command, folder, mode).write();
    if (written) written();
  } catch (const step_reported&) {
    failure.emplace();
  } catch (const std::bad_alloc&) {
    const new_mesh& mesh = command.design.state.mesh;
    failure = mesh_memory_failure(mesh.nx, mesh.ny, mesh.nz);
  } catch (const std::exception& error) {
    failure = describe_exception(error);
  }
  if (failure) {
    progress.set_busy(false);
    if (!failure->empty()) show_error(prompt, "generating the inversion files", *failure);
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

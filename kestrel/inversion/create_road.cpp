/*
 * Drives a whole create run without the window. It makes the chosen folder, reads any existing
 * mesh and model of refinement mode, reads the definition file into one definition and loads it
 * into a second as the form would. It then builds a create_command over these locals and hands it
 * to Command_create_inversion_Click. The chosen folder stays the process's current folder
 * throughout, and a guard puts the earlier folder back on every return. A RunFiles record begun
 * before the folder is made lets the command's writing be undone with the folder. is_readable_grid
 * is the grid test the checks are given.
 */
#include "kestrel/inversion/create_road.h"

#include <optional>

#include "common/error_message.h"
#include "common/folders.h"
#include "failure/failure.h"
#include "fileio/file_error.h"
#include "fileio/run_files.h"
#include "kestrel/coords/point_transform_component.h"
#include "kestrel/definition/definition_file_reader.h"
#include "kestrel/definition/definition_loading.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/inversion/geotiff_grids.h"
#include "kestrel/mesh/mesh_box_loading.h"
#include "kestrel/refinement/existing_inversion.h"
#include "numlib/grid_reading.h"

namespace ostrel::kestrel {
namespace {

// Restores the current folder of the process when the road ends.
class folder_restorer {
 public:
  // The folder current at construction is the one put back, so the guard must exist before the
  // first change_to_folder.
  folder_restorer() : saved_(current_folder()) {}
  ~folder_restorer() { change_to_folder(saved_); }
  // Copying is deleted so that one saved folder is restored exactly once.
  folder_restorer(const folder_restorer&) = delete;
  folder_restorer& operator=(const folder_restorer&) = delete;

 private:
  std::string saved_;
};

}  // namespace

bool is_readable_grid(const std::string& path) {
  std::int32_t int_header[numlib::grid_int_header_size] = {};
  double real_header[numlib::grid_real_header_size] = {};
  char buffer[512];
  std::int32_t status = 0;
  numlib::GRDRDH(path.c_str(), static_cast<std::int32_t>(path.size()), int_header, real_header,
                 buffer, static_cast<std::int32_t>(sizeof buffer), status);
  // A file passes when its grid header reads with status 0 and a nonzero first header value, or
  // else when it is a float GeoTIFF; a header that fails to read does not by itself refuse the
  // file.
  return (status == 0 && int_header[0] != 0) || is_float_geotiff(path);
}

int create_inversion_from_definition(const std::filesystem::path& working_folder,
                                     const create_road_request& request, Prompt& prompt,
                                     Progress& progress, const create_road_services& services) {
  // Resolved against working_folder before the current folder changes, so a relative definition
  // path still names the caller's file.
  const std::string definition = (working_folder / request.definition).string();
  // The chosen folder is current from the start: relative names of the definition are
  // found there first, as in the window, whose working folder it stands for.
  const std::filesystem::path chosen = working_folder / request.folder;
  // Made before any return, so even a failure to make the folder leaves the current folder as it
  // was.
  folder_restorer restorer;
  // Recorded from here on: the folders made for the run go again, once empty, when it fails
  // or is stopped (with what the command wrote into them).
  RunFiles record;
  try {
    RunFiles::make_folders(chosen);
  } catch (const FileError& failure) {
    show_error(prompt, "creating the new folder", failure.what());
    return -1;
  }
  change_to_folder(chosen.string());
  point_transform_component transformer;
  // loaded receives the file as read, current the values the form would hold; both are bound to
  // the one transformer, which the file checks later set from the definition's point transform.
  inversion_definition loaded, current;
  init_form_inversion_parameters(loaded, &transformer);
  init_form_inversion_parameters(current, &transformer);
  inversion_mesh existing;
  inversion_model existing_model;
  // An existing mesh is read first and turns refinement mode on; its model is read only alongside
  // it, so a model path given without a mesh path is ignored.
  if (!request.existing_mesh.empty()) {
    if (read_existing_mesh((working_folder / request.existing_mesh).string(), existing,
                           existing_model, prompt) != 0)
      return -1;
    current.refinement_mode = refinement_mode::refined;
    if (!request.existing_model.empty() &&
        read_existing_model((working_folder / request.existing_model).string(), existing,
                            existing_model, progress, prompt) != 0)
      return -1;
  }
  definition_file_services read_services;
  read_services.transformer = &transformer;
  // A data file that is not where the definition says is looked for as the window does.
  read_services.locate_data_file = [&](std::string_view description, std::string& path,
                                       const std::string& definition_file) {
    return find_definition_data_file(description, path, definition_file, services.memory,
                                     services.dialogs, prompt);
  };
  if (read_inversion_parameter_file(definition, all_definitions, loaded, prompt, read_services) !=
      0)
    return -1;
  try {
    // A definition with an entry outside its lists fails here, before any of it is loaded into
    // current.
    check_list_entries(loaded, all_definitions);
  } catch (const Failure& failure) {
    show_error(prompt, load_failed_action, failure.what());
    return -1;
  }
  load_definition_values(loaded, current);
  mesh_tab_texts mesh_boxes;
  load_mesh_boxes(loaded, current, mesh_boxes);

  mesh_design_state state;
  mesh_design design{current, existing, mesh_boxes, state, prompt};
  // The command holds references to design, existing_model, transformer and record, all locals of
  // this call, so it must not outlive the call.
  create_command command{design, existing_model, progress, {}, {}};
  command.services.transformer = &transformer;
  command.services.is_grid_or_image = is_readable_grid;
  command.session = services.session;
  command.dialogs = &services.dialogs;
  command.skip_tiles.assign(request.skip_flags.begin(), request.skip_flags.end());
  // A run without a window waits for another run writing the same folder instead of refusing at
  // once.
  command.wait_for_folder = true;
  command.record = &record;
  // The checks' locator names the definition file as the file whose data are being sought.
  command.services.locate_data_file = [&](std::string_view description, std::string& path) {
    return find_definition_data_file(description, path, definition, services.memory,
                                     services.dialogs, prompt, {});
  };
  // Both variation modes use the variation button; every other mode passes its own numeric value
  // as the button index.
  const int button =
      request.mode >= output_mode::variation ? variation_button : static_cast<int>(request.mode);
  // current_folder() is the chosen folder here, since the road changed into it above; only
  // variation_with_data sets the Update Data Files flag.
  return Command_create_inversion_Click(command, box_texts_of(current), current_folder(),
                                        request.name, button,
                                        request.mode == output_mode::variation_with_data);
}

}  // namespace ostrel::kestrel

/*
 * Runs the Create Inversion steps without the window. It reads the definition into a loaded
 * parameter set and copies it into a current set and the mesh box texts. It then wraps them in a
 * create command and calls the create handler with the chosen folder as the working folder. A
 * single point transformer is shared by both parameter sets, the file reader and the command.
 */
#include "kestrel_create_road.h"

#include <filesystem>

#include "common/data_file_search.h"
#include "common/folders.h"
#include "common/recording_file_dialogs.h"
#include "kestrel/coords/point_transform_component.h"
#include "kestrel/setup/create_command.h"
#include "kestrel/setup/definition_file_reader.h"
#include "kestrel/setup/definition_loading.h"

namespace ostrel::kestrel {

int run_create_road(const create_road_request& request, Prompt& prompt, Progress& progress) {
  RecordingFileDialogs dialogs;  // every dialog is cancelled
  RelocationMemory memory;
  // Made absolute before the folder change below, so the data file lookup in the lambda still
  // finds files beside a definition given by a relative path.
  const std::string definition = std::filesystem::absolute(request.definition).string();

  point_transform_component transformer;
  inversion_definition loaded, current;
  init_form_inversion_parameters(loaded, &transformer);
  init_form_inversion_parameters(current, &transformer);
  definition_file_services read_services;
  read_services.transformer = &transformer;
  // A failed read returns -1 before any folder is created or entered.
  if (read_inversion_parameter_file(definition, all_definitions, loaded, prompt, read_services) !=
      0)
    return -1;
  load_definition_values(loaded, current);
  mesh_tab_texts mesh_boxes;
  load_mesh_boxes(loaded, current, mesh_boxes);

  const std::string saved_folder = current_folder();
  std::filesystem::create_directories(request.folder);
  change_to_folder(std::filesystem::absolute(request.folder).string());
  inversion_mesh existing;
  inversion_model existing_model;
  mesh_design_state state;
  mesh_design design{current, existing, mesh_boxes, state, prompt};
  create_command command{design, existing_model, progress, {}, {}, {}};
  command.services.transformer = &transformer;
  command.services.locate_data_file = [&](std::string_view description, std::string& path) {
    return locate_specification_data_file(description, path, definition, memory, dialogs, prompt);
  };
  // Create and update pass their mode as the button; both variation modes press the variation
  // button, and only the with-data mode sets the final flag.
  const int button = request.mode >= output_variation ? variation_button : request.mode;
  const int status =
      Command_create_inversion_Click(command, box_texts_of(current), current_folder(), request.name,
                                     button, request.mode == output_variation_with_data);
  // Restores the folder saved above whatever status the handler returned.
  change_to_folder(saved_folder);
  return status;
}

}  // namespace ostrel::kestrel

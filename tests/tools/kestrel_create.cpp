// kestrel_create DEFINITION FOLDER NAME [MODE]
//
// Runs Kestrel's "Create Inversion" road without its window: reads the definition file,
// loads it as the window would, checks it and writes the inversion folder FOLDER/NAME,
// with FOLDER as the current folder (where "inversion.inp" is saved). MODE is the output
// mode: 0 Create Inversion (the default), 1 Update Parameters, 2 Generate Variation, 3
// Generate Variation with Update Data Files. Messages and progress lines are printed;
// questions are answered with their defaults and file dialogs are cancelled. Exits 0 when
// the folder was written, 1 otherwise. A test tool, not an option of Kestrel.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/data_file_search.h"
#include "common/folders.h"
#include "common/number_format.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "kestrel/setup/create_command.h"
#include "kestrel/setup/definition_file_reader.h"
#include "kestrel/setup/definition_loading.h"

namespace {

using namespace ostrel;
using namespace ostrel::kestrel;

class PrintingProgress final : public Progress {
 protected:
  void show_line(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  void show_caption(std::string_view) override {}
  void show_bar(bool) override {}
  void show_percentage(int) override {}
  void show_busy(bool) override {}
};

struct options {
  std::string definition, folder, name;
  int mode = output_create;
};

int run(const options& o) {
  PrintingPrompt prompt;
  PrintingProgress progress;
  RecordingFileDialogs dialogs;  // every dialog is cancelled
  RelocationMemory memory;
  const std::string definition = std::filesystem::absolute(o.definition).string();

  inversion_definition loaded, current;
  init_form_inversion_parameters(loaded);
  init_form_inversion_parameters(current);
  if (read_inversion_parameter_file(definition, all_definitions, loaded, prompt) != 0) return 1;
  load_definition_values(loaded, current);
  mesh_tab_texts mesh_boxes;
  load_mesh_boxes(loaded, current, mesh_boxes);

  std::filesystem::create_directories(o.folder);
  change_to_folder(std::filesystem::absolute(o.folder).string());
  inversion_mesh existing;
  inversion_model existing_model;
  mesh_design_state state;
  mesh_design design{current, existing, mesh_boxes, state, prompt};
  create_command command{design, existing_model, progress, {}, {}, {}};
  command.services.locate_data_file = [&](std::string_view description, std::string& path) {
    return locate_specification_data_file(description, path, definition, memory, dialogs, prompt);
  };
  const int button = o.mode >= output_variation ? variation_button : o.mode;
  return Command_create_inversion_Click(command, box_texts_of(current), current_folder(), o.name,
                                        button, o.mode == output_variation_with_data) == 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fputs("usage: kestrel_create DEFINITION FOLDER NAME [MODE]\n", stderr);
    return 2;
  }
  options o{argv[1], argv[2], argv[3]};
  if (argc == 5) {
    const auto mode = ostrel::parse_integer(argv[4]);
    if (!mode || *mode < 0 || *mode > 3) {
      std::fputs("MODE is 0, 1, 2 or 3\n", stderr);
      return 2;
    }
    o.mode = static_cast<int>(*mode);
  }
  return run(o);
}

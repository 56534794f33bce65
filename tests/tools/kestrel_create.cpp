// kestrel_create DEFINITION FOLDER NAME [MODE [MESH [MODEL]]]
//
// Runs Kestrel's "Create Inversion" road without its window: reads the definition file,
// loads it as the window would, checks it and writes the inversion folder FOLDER/NAME,
// with FOLDER as the current folder (where "inversion.inp" is saved). MODE is the output
// mode: 0 Create Inversion (the default), 1 Update Parameters, 2 Generate Variation, 3
// Generate Variation with Update Data Files. MESH and MODEL are the mesh and model files of
// an existing inversion, read first as the File menu reads them (a mesh turns refinement
// mode on). Messages and progress lines are printed;
// questions are answered with their defaults and file dialogs are cancelled. Exits 0 when
// the folder was written, 1 otherwise. SIGTERM, SIGHUP and SIGINT end a run as a failure
// does (its folder left as it was found, the message printed) and then the program, by
// that signal. A test tool, not an option of Kestrel.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "fileio/run_files.h"
#include "kestrel/inversion/create_road.h"

namespace {

class PrintingProgress final : public ostrel::Progress {
 protected:
  void show_line(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);  // each line as it comes, also into a pipe
  }
  void show_caption(std::string_view) override {}
  void show_bar(bool) override {}
  void show_percentage(int) override {}
  void show_busy(bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
  ostrel::RunFiles::catch_stop_signals(stdout, ostrel::kestrel::run_stopped_lead);
  if (argc < 4 || argc > 7) {
    std::fputs("usage: kestrel_create DEFINITION FOLDER NAME [MODE [MESH [MODEL]]]\n", stderr);
    return 2;
  }
  ostrel::kestrel::create_road_request request{argv[1], argv[2], argv[3]};
  if (argc >= 6) request.existing_mesh = argv[5];
  if (argc >= 7) request.existing_model = argv[6];
  if (argc >= 5) {
    const auto mode = ostrel::parse_integer(argv[4]);
    if (!mode || *mode < 0 || *mode > 3) {
      std::fputs("MODE is 0, 1, 2 or 3\n", stderr);
      return 2;
    }
    request.mode = static_cast<ostrel::kestrel::output_mode>(*mode);
  }
  ostrel::PrintingPrompt prompt;
  PrintingProgress progress;
  ostrel::RecordingFileDialogs dialogs;  // every dialog is cancelled
  ostrel::RelocationMemory memory;
  try {
    const int status = ostrel::kestrel::create_inversion_from_definition(
        std::filesystem::current_path(), request, prompt, progress, {dialogs, memory});
    return status == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    // What no step of the road caught (a path the system refuses, say) ends the program
    // with its cause, never by abort.
    ostrel::show_error(prompt, "creating the inversion", ostrel::describe_exception(error));
  } catch (...) {
    ostrel::show_error(prompt, "creating the inversion", "an unexpected error ended the action");
  }
  return 1;
}

// kestrel_window_create DEFINITION FOLDER NAME
//
// Kestrel's main window, started as kestrel starts (stop signals taken before Qt starts),
// reads the definition through the File menu, chooses FOLDER (the current folder, where
// "inversion.inp" is saved) and NAME, and clicks "Create Inversion", as a user does. Messages
// are printed one a line; questions are answered with their defaults. Exits 0 when the last
// message is "Output complete: ...", 1 otherwise. A test tool: it shows what a signal sent to
// the window during a Create does.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <filesystem>

#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/stop_signals.h"

namespace {

// Prints each message and remembers the last.
class last_message_prompt final : public ostrel::Prompt {
 public:
  std::string last;

 protected:
  void do_show_message(std::string_view text, std::string_view title,
                       ostrel::MessageIcon icon) override {
    last = text;
    printing_.show_message(text, title, icon);
    std::fflush(stdout);
  }
  ostrel::Answer do_ask(std::string_view text, ostrel::Buttons buttons,
                        ostrel::Answer default_answer, std::string_view title,
                        ostrel::MessageIcon icon) override {
    return printing_.ask(text, buttons, default_answer, title, icon);
  }
  std::optional<std::string> do_input_text(std::string_view text, std::string_view title,
                                           std::string_view default_text) override {
    return printing_.input_text(text, title, default_text);
  }

 private:
  ostrel::PrintingPrompt printing_;
};

}  // namespace

int main(int argc, char** argv) {
  ostrel::kestrel::ui::catch_stop_signals();
  if (argc != 4) {
    std::fputs("usage: kestrel_window_create DEFINITION FOLDER NAME\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  application.setApplicationName("Kestrel");
  const std::filesystem::path folder = std::filesystem::absolute(argv[2]);
  const std::string definition = std::filesystem::absolute(argv[1]).string();
  std::filesystem::current_path(folder);
  last_message_prompt prompt;
  ostrel::RecordingFileDialogs dialogs;
  const ostrel::SettingsStore store;
  ostrel::kestrel::ui::Form_mag3d form({prompt, dialogs, store});
  form.Form_Load("kestrel");
  form.show();
  dialogs.queue_choice(definition);
  form.menu_read_file[0]->trigger();
  form.set_dir1_path(folder.string());
  form.Text_directory_name->setText(argv[3]);
  form.Command_create_inversion[0]->click();
  return prompt.last.starts_with("Output complete: ") ? 0 : 1;
}

// Skua's window: a row of controls over the log. It listens as soon as it is made, with the
// client count kept in the settings store; its handlers hand everything to the task server.
#pragma once

#include <QWidget>
#include <memory>
#include <string_view>

#include "common/prompt.h"
#include "skua/task_server.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ostrel::skua {

class SluiceServerForm : public QWidget {
 public:
  // The log keeps this many of its newest lines.
  static constexpr int log_line_limit = 5000;

  // A window whose messages go through `prompt` (Qt's message boxes when null) and whose
  // pipe accepts peers as `options` say.
  explicit SluiceServerForm(Prompt* prompt = nullptr, platform::PipeOptions options = {});
  ~SluiceServerForm() override;

  TaskServer& server() { return *server_; }

  // Adds a line at the end of the log; the oldest lines go beyond `log_line_limit`.
  void LogMessage(std::string_view text);
  // Empties the log.
  void ClearLog();

  QPushButton* cmdListen;
  QPushButton* cmdClosePipe;
  QLabel* Label3;
  QLineEdit* Text_num_clients;
  QCheckBox* Check_log_calls;
  QPushButton* Command_clear_log;
  QPlainTextEdit* Text1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void Form_Resize();
  void Form_Unload();
  void cmdListen_Click();
  void cmdClosePipe_Click();
  void Command_clear_log_Click();
  void show_pipe_state();

  std::unique_ptr<Prompt> own_prompt_;
  std::unique_ptr<TaskServer> server_;
};

}  // namespace ostrel::skua

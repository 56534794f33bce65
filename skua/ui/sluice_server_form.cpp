/*
 * Builds the server's window in code, creates one TaskServer on a Qt poll timer and sends the
 * server's log lines into the read-only log box. Construction reads the stored client count and
 * starts listening at once. The Listen and Close Pipe buttons call the server, then
 * show_pipe_state sets both buttons from the pipe's actual state. The destructor frees the server
 * before the widgets its callbacks touch.
 */
#include "skua/ui/sluice_server_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/qt/qt_prompt.h"
#include "pipecall/qt/qt_poll_timer.h"

namespace ostrel::skua {

namespace {

constexpr std::string_view tip_num_clients =
    "Select the number of pipes to use for listening for RPC calls from the Controller App. "
    "NB use 255 for unlimitred pipes. ";

// The window's size, 7410 by 5250 twips at 15 twips a pixel, and the height of the row of
// controls above the log.
constexpr int form_width = 494;
constexpr int form_height = 350;
// The controls run from y 8 to 33 (top 8 plus height 25), so a log starting at 40 never covers
// them.
constexpr int log_top = 40;

// The size is passed explicitly, so a view that does not end in a terminator converts correctly.
QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The control is a child of `parent`, so Qt owns and deletes it with the window.
template <typename Control>
Control* row_control(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* control = new Control(QString::fromUtf8(text), parent);
  control->setObjectName(name);
  QFont font("Arial");
  font.setBold(true);
  control->setFont(font);
  control->setGeometry(place);
  return control;
}

}  // namespace

SluiceServerForm::SluiceServerForm(Prompt* prompt, platform::PipeOptions options) {
  setObjectName("SluiceServerForm");
  setWindowTitle(qt_text(form_caption));
  resize(form_width, form_height);

  cmdListen = row_control<QPushButton>(this, "cmdListen", "Listen", {8, 8, 73, 25});
  cmdClosePipe = row_control<QPushButton>(this, "cmdClosePipe", "Close Pipe", {88, 8, 89, 25});
  // It stays off until show_pipe_state finds the pipe listening, after Form_Load's first listen.
  cmdClosePipe->setEnabled(false);
  Label3 = row_control<QLabel>(this, "Label3", "Max Clients", {186, 12, 81, 17});
  Text_num_clients = new QLineEdit(qt_text(default_client_count), this);
  Text_num_clients->setObjectName("Text_num_clients");
  Text_num_clients->setFont(Label3->font());
  Text_num_clients->setGeometry(268, 8, 41, 25);
  Text_num_clients->setToolTip(qt_text(tip_num_clients));
  Check_log_calls = row_control<QCheckBox>(this, "Check_log_calls", "Log calls", {318, 10, 81, 21});
  Command_clear_log =
      row_control<QPushButton>(this, "Command_clear_log", "Clear Log", {404, 8, 81, 25});
  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName("Text1");
  Text1->setReadOnly(true);
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont log_font("Courier New", 9);
  log_font.setStyleHint(QFont::Monospace);
  Text1->setFont(log_font);
  // A server runs for weeks: the log keeps its newest lines only.
  Text1->setMaximumBlockCount(log_line_limit);

  connect(cmdListen, &QPushButton::clicked, this, [this] { cmdListen_Click(); });
  connect(cmdClosePipe, &QPushButton::clicked, this, [this] { cmdClosePipe_Click(); });
  connect(Command_clear_log, &QPushButton::clicked, this, [this] { Command_clear_log_Click(); });

  // The server keeps a reference to this prompt, so an owned one must outlive server_; the
  // destructor frees server_ first.
  if (!prompt) {
    own_prompt_ = std::make_unique<QtPrompt>(this);
    prompt = own_prompt_.get();
  }
  server_ = std::make_unique<TaskServer>(std::make_unique<pipecall::QtPollTimer>(), *prompt,
                                         std::move(options));
  server_->log = [this](std::string_view line) { LogMessage(line); };
  // Lets the window repaint and take input while a directory or copy command is waited for.
  server_->process_events = [] { QCoreApplication::processEvents(); };
  // The log is sized before Form_Load writes its first lines and starts listening.
  Form_Resize();
  Form_Load();
}

SluiceServerForm::~SluiceServerForm() {
  // The server goes first: its pipe control ends without raising events.
  server_.reset();
}

void SluiceServerForm::LogMessage(std::string_view text) {
  // The log always grows at its end.
  Text1->moveCursor(QTextCursor::End);
  Text1->insertPlainText(qt_text(text) + "\n");
}

void SluiceServerForm::ClearLog() { Text1->clear(); }

void SluiceServerForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void SluiceServerForm::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void SluiceServerForm::Form_Load() {
  setWindowTitle(qt_text(server_->caption()));
  // A missing or invalid stored count leaves the default "4" in the box.
  if (const auto count = TaskServer::stored_client_count()) {
    Text_num_clients->setText(qt_text(*count));
  }
  cmdListen_Click();
}

void SluiceServerForm::Form_Resize() {
  if (isMinimized()) return;
  // std::max keeps the height at 0 when the window is shorter than the control row.
  Text1->setGeometry(0, log_top, width(), std::max(0, height() - log_top));
}

void SluiceServerForm::Form_Unload() { server_->unload(); }

void SluiceServerForm::cmdListen_Click() {
  // listen's result is not used here; show_pipe_state reads the pipe itself instead.
  server_->listen(Text_num_clients->text().toStdString());
  show_pipe_state();
}

void SluiceServerForm::cmdClosePipe_Click() {
  server_->close_pipe();
  show_pipe_state();
}

void SluiceServerForm::Command_clear_log_Click() { ClearLog(); }

// The buttons follow what the pipe does, whatever the last command reported.
void SluiceServerForm::show_pipe_state() {
  const bool listening = server_->sluice().State() == pipecall::PipeState::pstListening;
  // Exactly one of the two buttons is enabled at any time.
  cmdClosePipe->setEnabled(listening);
  cmdListen->setEnabled(!listening);
}

}  // namespace ostrel::skua

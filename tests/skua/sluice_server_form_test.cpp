// Skua's window offscreen, with clients calling it through the pipe from threads of their
// own while the window's event loop runs, as the cluster controller would.
#include "skua/ui/sluice_server_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <future>

#include "common/folders.h"
#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "skua_test_support.h"

using namespace ostrel;
using namespace ostrel::skua;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// The application lives until the process ends: destroyed among the other statics at exit,
// it would outlive Qt's own input devices.
QApplication& application() {
  // QApplication keeps references to argc and argv for as long as it lives, so both are statics;
  // the application is created on the first call, reused on later ones and never deleted.
  static int argc = 1;
  static char name[] = "skua_window_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// Runs `work` on a thread of its own while the event loop runs here (at most 20 s).
template <typename Work>
auto while_window_runs(Work work) {
  // The client runs on its own thread because the server answers from this thread's event loop; a
  // blocking call made here would wait on a reply that never gets processed.
  auto done = std::async(std::launch::async, std::move(work));
  const auto limit = std::chrono::steady_clock::now() + 20s;
  // Events are processed between 1 ms waits so the window can poll its pipe and answer the worker.
  // After 20 s the loop stops, and get() then blocks until the work ends, with no events
  // processed.
  while (done.wait_for(1ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents();
  }
  // get() also rethrows anything the work threw.
  return done.get();
}

// Lets the event loop run for a while, so that the pipe is polled.
void run_events_for(std::chrono::milliseconds time) {
  // Sleeping 1 ms per pass keeps this from spinning while still letting the window poll often.
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
}

// Splits the log view's text into lines and drops the empty piece left after a final line end. An
// empty log splits into one empty string, which is dropped, giving no lines.
Lines log_lines(const SluiceServerForm& form) {
  Lines lines;
  for (const QString& line : form.Text1->toPlainText().split('\n'))
    lines.push_back(line.toStdString());
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

struct Call {
  // Stays -1 when PipeCall never ran for this entry.
  int code = -1;
  Bytes reply;
};

// A connection of the controller's to the task server.
class Controller {
 public:
  // A shorter timeout, such as the 300 ms given to the third client in
  // StoredClientCountLimitsTheConnections, makes an open that the server refuses return sooner.
  explicit Controller(std::int32_t timeout_ms = 2000) {
    sluice_.SetPipeName("Pelorus_Server");
    sluice_.SetTimeout(timeout_ms);
  }
  int open() {
    return while_window_runs([this] { return sluice_.OpenPipe(); });
  }
  std::vector<Call> call(const Lines& requests) {
    // All requests go over the same connection, in order, on one worker thread. Each reply buffer
    // is sized to 256 bytes before the call that fills it.
    return while_window_runs([&] {
      std::vector<Call> calls;
      for (const auto& request : requests) {
        Call call;
        call.reply.resize(256);
        call.code = sluice_.PipeCall(utf16le_bytes(request), call.reply);
        calls.push_back(std::move(call));
      }
      return calls;
    });
  }

 private:
  pipecall::Sluice sluice_;
};

class SkuaWindow : public ::testing::Test {
 protected:
  // The application must exist before any widget is made. Removing the stored RPC count makes each
  // window start from the default count, 4, unless a test stores its own.
  SkuaWindow() {
    application();
    SettingsStore().remove("RPC", "Number");
  }

  // A fixed clock makes the timestamps in the log predictable. Short command waits let a command
  // still running after them fail within the test's time.
  std::unique_ptr<SluiceServerForm> open_window() {
    auto form = std::make_unique<SluiceServerForm>(&prompt);
    form->server().time_text = [] { return std::string("21:51:20"); };
    form->server().command_waits = {3, 50ms};
    return form;
  }

  // Members are destroyed in reverse order, so the current folder is restored before the scratch
  // folder goes and PATH loses the fake programs last.
  FakePrograms programs;
  ScratchFolder work;
  CurrentFolder here{work.path()};
  RecordingPrompt prompt;
};

}  // namespace

TEST_F(SkuaWindow, ListensAtOnceAndSwapsItsButtons) {
  auto form = open_window();
  EXPECT_EQ(form->windowTitle().toStdString(),
            "Pelorus Cluster Server @ " + form->server().sluice().ComputerName());
  EXPECT_EQ(form->cmdListen->text(), "Listen");
  EXPECT_EQ(form->cmdClosePipe->text(), "Close Pipe");
  EXPECT_EQ(form->Label3->text(), "Max Clients");
  EXPECT_EQ(form->Text_num_clients->text(), "4");
  EXPECT_EQ(form->Text_num_clients->toolTip(),
            "Select the number of pipes to use for listening for RPC calls from the Controller "
            "App. NB use 255 for unlimitred pipes. ");
  EXPECT_EQ(form->Check_log_calls->text(), "Log calls");
  EXPECT_EQ(form->Command_clear_log->text(), "Clear Log");
  EXPECT_TRUE(form->Text1->isReadOnly());
  EXPECT_EQ(form->findChild<QPushButton*>("cmdListen"), form->cmdListen);

  // The window starts listening as soon as it is made and stores the count it listens with.
  EXPECT_EQ(log_lines(*form), Lines{"Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000"});
  EXPECT_EQ(get_setting("RPC", "Number"), "4");
  EXPECT_FALSE(form->cmdListen->isEnabled());
  EXPECT_TRUE(form->cmdClosePipe->isEnabled());

  QTest::mouseClick(form->cmdClosePipe, Qt::LeftButton);
  EXPECT_EQ(log_lines(*form).back(), "Pipe closed");
  EXPECT_TRUE(form->cmdListen->isEnabled());
  EXPECT_FALSE(form->cmdClosePipe->isEnabled());

  // Listen again with another count; a count that is not valid only shows its message.
  form->Text_num_clients->setText("six");
  QTest::mouseClick(form->cmdListen, Qt::LeftButton);
  // Text that is not a number only brings up the prompt: nothing is logged and Listen stays
  // enabled.
  EXPECT_EQ(prompt.texts(), Lines{"The number of clients is not valid"});
  EXPECT_TRUE(form->cmdListen->isEnabled());
  form->Text_num_clients->setText("6");
  QTest::mouseClick(form->cmdListen, Qt::LeftButton);
  EXPECT_EQ(log_lines(*form).back(), "Listening: MaxClients=6, MaxRequest=1024, MaxResponse=20000");
  EXPECT_FALSE(form->cmdListen->isEnabled());
  EXPECT_EQ(get_setting("RPC", "Number"), "6");

  QTest::mouseClick(form->Command_clear_log, Qt::LeftButton);
  EXPECT_TRUE(form->Text1->toPlainText().isEmpty());
}

TEST_F(SkuaWindow, ARefusedClientCountLeavesTheOldOneListeningAndTheButtonsShowIt) {
  auto form = open_window();
  QTest::mouseClick(form->cmdClosePipe, Qt::LeftButton);
  form->Text_num_clients->setText("300");
  // 300 is above 255, so the server refuses it, logs error 5 and goes back to listening with the
  // stored count of 4, which it keeps.
  QTest::mouseClick(form->cmdListen, Qt::LeftButton);
  const Lines lines = log_lines(*form);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"Error 5: MaxClients must be from 1 to 255 (unlimited)",
                   "Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000"}));
  EXPECT_FALSE(form->cmdListen->isEnabled());
  EXPECT_TRUE(form->cmdClosePipe->isEnabled());
  EXPECT_EQ(get_setting("RPC", "Number"), "4");

  // A count stored before such counts were refused starts with the default.
  form.reset();
  // A stored count outside 1 to 255 is not used; the window falls back to 4.
  save_setting("RPC", "Number", "300");
  form = open_window();
  EXPECT_EQ(form->Text_num_clients->text(), "4");
  EXPECT_EQ(log_lines(*form), Lines{"Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000"});
  EXPECT_TRUE(form->cmdClosePipe->isEnabled());
}

TEST_F(SkuaWindow, AClientThatClosesItsEndLogsNoSystemError) {
  auto form = open_window();
  {
    Controller controller;
    ASSERT_EQ(controller.open(), 0);
  }
  run_events_for(100ms);
  EXPECT_EQ(log_lines(*form).back(), "Disconnect by #0, Reason: ClientDisconnect, Sys Err: 0");
}

TEST_F(SkuaWindow, LogFillsTheWindowBelowTheRowOfControls) {
  auto form = open_window();
  form->show();
  form->resize(700, 500);
  QCoreApplication::processEvents();
  // The controls' row takes the top 40 pixels, and the log fills the remaining 700 by 460.
  EXPECT_EQ(form->Text1->geometry(), QRect(0, 40, 700, 460));
}

TEST_F(SkuaWindow, StoredClientCountLimitsTheConnections) {
  // The stored "2.5" is shown and used as 2, so a third client cannot connect, and "Num pipes:"
  // reports 2.
  save_setting("RPC", "Number", "2.5");
  auto form = open_window();
  EXPECT_EQ(form->Text_num_clients->text(), "2");
  EXPECT_EQ(log_lines(*form), Lines{"Listening: MaxClients=2, MaxRequest=1024, MaxResponse=20000"});

  Controller first, second, third(300);
  EXPECT_EQ(first.open(), 0);
  EXPECT_EQ(second.open(), 0);
  EXPECT_EQ(third.open(), 121);
  EXPECT_EQ(second.call({"Num pipes:"})[0].reply, utf16le_bytes("Server: Sluice1 Max pipes: 2"));
}

TEST_F(SkuaWindow, AnswersEveryRequestFormOverThePipe) {
  auto form = open_window();
  const std::string folder = current_folder();
  std::filesystem::create_directory(work / "Job");
  write_file(work / "Job" / "cluster.dat", "data");
  const Lines requests = {
      "Num pipes:",
      "Work path:" + folder + "/Job",
      "pelorus_cluster_task " + folder + "/Job/cluster.dat 7 1 10 OMP_NUM_THREADS=2",
      "dir " + folder + "/Job/*.* > " + folder + "/Job/dir.lst",
      "copy " + folder + "/Job/cluster.dat " + folder + "/copy.dat",
      "dir x & touch injected",
      "num pipes:",
  };
  const Lines replies = {
      "Server: Sluice1 Max pipes: 4", "OK", "OK", "OK", "OK", "Request failed", "Error"};

  Controller controller;
  ASSERT_EQ(controller.open(), 0);
  const std::vector<Call> calls = controller.call(requests);
  ASSERT_EQ(calls.size(), replies.size());
  // Checks the raw reply bytes: "OK" as UTF-16LE, with no terminator.
  EXPECT_EQ(calls[1].reply, (Bytes{0x4F, 0x00, 0x4B, 0x00}));
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].code, 0) << requests[i];
    EXPECT_EQ(calls[i].reply, utf16le_bytes(replies[i])) << requests[i];
  }
  // The task program runs apart from the request, so its argument file is waited for rather than
  // read at once.
  EXPECT_EQ(read_when_there(programs / "task.args"),
            folder + "/Job/cluster.dat\n7\n1\n10\nOMP_NUM_THREADS=2\n");
  EXPECT_NE(read_file(work / "Job" / "dir.lst").find("/cluster.dat\n"), std::string::npos);
  EXPECT_EQ(read_file(work / "copy.dat"), "data");
  EXPECT_FALSE(std::filesystem::exists(work / "injected"));
  EXPECT_FALSE(std::filesystem::exists(work / "Job" / "injected"));

  QTest::mouseClick(form->cmdClosePipe, Qt::LeftButton);
  // Every request is logged with its padding. Only the "Num pipes:" and "Work path:" requests also
  // log the current folder, which shows the move into Job.
  const Lines expected = {
      "Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000",
      "Connect by #0",
      "21:51:20 " + padded(requests[0]),
      "21:51:20 CurDir: " + folder,
      "21:51:20 " + padded(requests[1]),
      "21:51:20 CurDir: " + folder + "/Job",
      "21:51:20 " + padded(requests[2]),
      "21:51:20 " + padded(requests[3]),
      "21:51:20 " + padded(requests[4]),
      "21:51:20 " + padded(requests[5]),
      "Error in Shell a directory request takes a path, and \"> \" with a file name for the "
      "listing",
      "Disconnect by #0, Reason: ClosePipe, Sys Err: 0",
      "Pipe closed",
  };
  EXPECT_EQ(log_lines(*form), expected);
  // Once the pipe is closed, calls on the old connection fail.
  EXPECT_NE(controller.call({"Num pipes:"})[0].code, 0);
}

TEST_F(SkuaWindow, ACommandStillRunningAfterTheWaitsFailsWhileTheWindowStaysAwake) {
  programs.add("find", slow_listing_program);
  const ScopedEnvironment slow{{{"SLOW_LISTING_SECONDS", "1"}}};
  auto form = open_window();
  // The timer counts ticks only while the event loop runs. Resetting it after open means a
  // positive count shows the loop kept running during the slow call.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);

  Controller controller;
  ASSERT_EQ(controller.open(), 0);
  ticks = 0;
  const auto calls = controller.call({"dir . > slow.lst"});
  EXPECT_EQ(calls[0].reply, utf16le_bytes("Request failed"));
  EXPECT_GT(ticks, 0);
}

TEST_F(SkuaWindow, ARequestLongerThanTheLimitEndsItsConnection) {
  auto form = open_window();
  Controller controller;
  ASSERT_EQ(controller.open(), 0);
  // 21 characters of command name plus 579 gives 600, which is 1200 bytes as UTF-16LE and more
  // than MaxRequest's 1024.
  const std::string task = "pelorus_cluster_task " + std::string(579, 'x');  // 600 characters
  EXPECT_NE(controller.call({task})[0].code, 0);
  run_events_for(100ms);
  EXPECT_EQ(log_lines(*form).back(), "Disconnect by #0, Reason: RequestTooLong, Sys Err: 234");
  // The oversized request never starts the task, so the task program writes no argument file.
  EXPECT_FALSE(std::filesystem::exists(programs / "task.args"));
}

TEST_F(SkuaWindow, ClosingTheWindowEndsTheConnections) {
  auto form = open_window();
  form->show();
  Controller first, second;
  ASSERT_EQ(first.open(), 0);
  ASSERT_EQ(second.open(), 0);
  run_events_for(50ms);
  // Closing the window disconnects each client in turn, #0 then #1, and leaves the pipe free.
  form->close();
  const Lines lines = log_lines(*form);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"Disconnect by #0, Reason: ClosePipe, Sys Err: 0",
                   "Disconnect by #1, Reason: ClosePipe, Sys Err: 0"}));
  EXPECT_EQ(form->server().sluice().State(), pipecall::PipeState::pstFree);
}

TEST_F(SkuaWindow, TheLogKeepsOnlyItsNewestLines) {
  auto form = open_window();
  // 500 lines more than the limit forces the oldest lines out. The count of lines kept may be the
  // limit or one less, so the first kept line is worked out from that count.
  const int written = SluiceServerForm::log_line_limit + 500;
  for (int line = 1; line <= written; ++line) form->LogMessage("line " + std::to_string(line));
  const Lines lines = log_lines(*form);
  ASSERT_LE(lines.size(), static_cast<size_t>(SluiceServerForm::log_line_limit));
  ASSERT_GE(lines.size(), static_cast<size_t>(SluiceServerForm::log_line_limit - 1));
  // The newest lines are kept, whole and in order.
  EXPECT_EQ(lines.back(), "line " + std::to_string(written));
  EXPECT_EQ(lines.front(), "line " + std::to_string(written - static_cast<int>(lines.size()) + 1));
}

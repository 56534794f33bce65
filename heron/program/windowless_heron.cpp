#include "heron/program/windowless_heron.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "common/recording_prompt.h"
#include "fileio/stop_signals.h"
#include "heron/program/batch_start.h"
#include "heron/program/stop_signal_end.h"
#include "heron/records/stored_settings.h"
#include "heron/run/cluster_run.h"
#include "heron/run/lines.h"
#include "heron/run/time_texts.h"
#include "heron/servers/threaded_starter.h"

namespace ostrel::heron {

namespace {

// The server list as the window's box holds it: lines joined by CR LF, whichever line ends
// the stored text has, so that the run reads and stores the list as with the window.
class ServerListText final : public TextBox {
 public:
  std::string text() const override { return text_; }
  void set_text(std::string_view text) override {
    text_.clear();
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        text_ += "\r\n";
      } else {
        text_ += text[i];
      }
    }
  }

 private:
  std::string text_;
};

// The run's view without a window: it keeps the interval of the ticks the run asks for and
// the status the run ends the program with. A batch run's messages and troubles already go
// to the standard error and the process log; the figures and lamps are left unshown.
class WindowlessView final : public RunView {
 public:
  void show_field(RunField, std::string_view) override {}
  void set_lamp(int, bool) override {}
  void set_progress(int, int) override {}
  void set_run_log(std::string_view) override {}
  void append_run_log(std::string_view) override {}
  void set_slot_rows(const std::vector<std::string>&) override {}
  void set_slot_cell(int, int, std::string_view) override {}
  void set_slot_enabled(int, bool) override {}
  void show_phase(RunPhase, int tick_interval_ms) override { tick_ms = tick_interval_ms; }
  void add_message(std::string_view) override {}
  void close_window() override {}
  void end_program(int status) override { end_status = status; }

  int tick_ms = 0;
  std::optional<int> end_status;
};

}  // namespace

int run_without_window(const std::vector<std::string>& arguments) {
  const std::string computer_name = get_computer_name();
  std::optional<PathMapper> mapper;
  SettingsValues values;
  ServerListText server_list;
  SettingsBoxes boxes{values.max_tasks,     values.work_drive, values.work_folder, values.job_id,
                      values.network_share, server_list,       values.use_rpc};
  std::optional<std::filesystem::path> folder;
  try {
    mapper = PathMapper::from_settings(computer_name);
    const StoredStart stored = apply_stored_settings(boxes);
    auto named = batch_folder(arguments, stored.run_keys_present, *mapper);
    if (!named) {
      print_batch_line(named.failure().what());
      return 1;
    }
    folder = *named;
  } catch (const std::exception& error) {
    print_batch_line(std::string(kStartFailed) + error.what());
    return 1;
  }

  ControllerState state;
  SystemClock clock;
  ThreadedStarter starter;  // outlives the run, which hands it work until its end
  WindowlessView view;
  PrintingPrompt prompt(stderr);          // a batch run asks nothing; its messages are its own
  const auto waits = stored_run_waits();  // refused waits end the set-up, as in the window
  ClusterRun run(state, RunServices{clock, starter, view, prompt, *mapper, computer_name,
                                    waits ? *waits : RunWaits{},
                                    waits ? std::string() : waits.failure().what()});
  try {
    run.start(1, boxes, inversion_folder_text(*folder), true);
  } catch (const std::exception& error) {
    print_batch_line(std::string(kStartFailed) + error.what());
    return 1;
  }
  // Ticks as the window's timer does: every interval from the last tick's start, at once
  // when a tick took longer. A stop signal ends Heron between two ticks, once the run has
  // kept its finished tasks, however long that takes on a busy computer.
  signal_end_assured();
  auto last_tick = std::chrono::steady_clock::now();
  while (!view.end_status) {
    if (view.tick_ms <= 0) {
      // Nothing would tick the run again: without a window nobody can go on with it.
      print_batch_line(
          "the cluster run stopped without ending, and there is no window to go on with it");
      return 1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        last_tick + std::chrono::milliseconds(view.tick_ms) - std::chrono::steady_clock::now());
    if (stop_signals::wait_for_stop(static_cast<int>(std::max<long long>(left.count(), 0)))) {
      const int signal = stop_signal_come();
      run.end_at_signal(stop_signals::signal_name(signal));
      end_heron_by(signal);
    }
    last_tick = std::chrono::steady_clock::now();
    run.tick();
  }
  return *view.end_status;
}

}  // namespace ostrel::heron

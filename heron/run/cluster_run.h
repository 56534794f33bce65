// A cluster run, driven from outside: the window (or a test) starts a set-up, ticks the run
// at the interval the run asks for, and forwards Stop, Pause, Resume and its own closing.
// Everything the run decides happens here and in the steps of steps.h; it reads the
// time only from the clock it is given, reaches servers and programs only through its
// starter and shows everything through its view, so it knows no window.
#pragma once

#include <string>
#include <string_view>

#include "heron/run/context.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

class ClusterRun {
 public:
  ClusterRun(ControllerState& state, RunServices services);
  // A run still going is cleaned up.
  ~ClusterRun();
  ClusterRun(const ClusterRun&) = delete;
  ClusterRun& operator=(const ClusterRun&) = delete;

  // Sets a run up from the settings boxes and the inversion folder: index 0 tests the
  // set-up, 1 starts the run. A batch run (from the command line) has nobody to answer
  // its messages: they are logged, and the program is ended when the run ends. Does
  // nothing while a set-up or a run is under way.
  void start(int index, const SettingsBoxes& boxes, const std::string& inversion_folder,
             bool batch);
  // One tick: takes the outcomes of the outside work, then goes on with the set-up or the
  // run. A tick that comes while another is at work (a message shown inside it) returns.
  void tick();
  // "Stop Cluster Run": asks, then starts no further task, assembles the finished tasks
  // and ends the run. Asked again while it assembles, it can end the run at once.
  void stop();
  // Heron is ending by a stop signal (SIGTERM, SIGINT, SIGHUP; `signal` its name): a run
  // under way ends and undoes the assembly under way, judges the ends of its running tasks,
  // keeps its finished tasks for the next Start and is cleaned up; a matrix it did not
  // complete is set aside, with the window as in a batch run. A set-up under way is
  // abandoned, every result under the name it had. Returns false, doing nothing, when no
  // set-up or run is under way, or while a tick is at work (a message shown inside it): the
  // record kept up to date during the run is then what stays.
  bool end_at_signal(std::string_view signal);
  // "Pause Cluster Run" and "Resume Cluster Run": a paused run starts no task; the time
  // it spends paused counts neither as run time nor as any task's time.
  void pause();
  void resume();
  // The window is to close: returns true when it may close now. During a run it asks
  // whether to stop; on Yes the run stops as Stop does and the window closes when it has
  // ended.
  bool request_close();

  RunPhase phase() const { return run_.state.progress.phase; }
  RunContext& context() { return run_; }

 private:
  void run_tick();
  void take_outcomes();
  void report_shell_errors(const AwaitedWork& work, std::string_view text);
  bool run_is_over() const;
  void stop_run(bool close_afterwards);
  void after(RunPhase before);
  // A batch run says on its standard error where its finished tasks are kept, once.
  void tell_where_kept();

  RunContext run_;
  bool in_tick_ = false;
  bool close_after_tick_ = false;
};

}  // namespace ostrel::heron

// Heron, the cluster controller. With one argument, an inversion folder, and the run
// settings stored, it starts a cluster run at once and ends when the run is complete;
// otherwise it waits for its user. Where there is no display it makes no window: a batch
// run goes on without one, and any other start ends saying what it lacks. A stop signal
// (SIGTERM, SIGINT, SIGHUP) ends it, with or without a window, its temporary folder removed,
// once a run under way has judged its tasks' ends and kept its finished tasks
// (heron/program/stop_signal_end.h): the tasks still running go on where they run. One it was
// started with ignored (nohup) passes it by. It raises its limit of open files to the hard limit at
// start; a run whose slots need more is refused at its set-up.
#include <QApplication>
#include <QSocketNotifier>
#include <memory>
#include <string>
#include <vector>

#include "common/display_check.h"
#include "fileio/stop_signals.h"
#include "heron/program/stop_signal_end.h"
#include "heron/program/windowless_heron.h"
#include "heron/ui/cluster_controller_form.h"
#include "platform/posix/open_file_limit.h"

int main(int argc, char** argv) {
  // Every task slot holds a pipe (and its ssh's error file) open: a long server list needs
  // more than the usual soft limit of open files.
  ostrel::platform::raise_open_file_limit();
  // Before Qt starts a thread of its own.
  ostrel::stop_signals::catch_signals(
      [](int signal) { ostrel::heron::end_heron_after_grace(signal); });
  if (!ostrel::display_available()) {
    return ostrel::heron::run_without_window(std::vector<std::string>(argv, argv + argc));
  }
  QApplication application(argc, argv);
  application.setApplicationName("Heron");
  const std::vector<std::string> arguments(argv, argv + argc);  // without Qt's own options
  ostrel::heron::ClusterControllerForm form;
  // A stop signal: the run keeps its finished tasks on this thread, then Heron ends.
  std::unique_ptr<QSocketNotifier> stop;
  if (ostrel::stop_signals::stop_descriptor() >= 0) {
    stop = std::make_unique<QSocketNotifier>(ostrel::stop_signals::stop_descriptor(),
                                             QSocketNotifier::Read);
    QObject::connect(stop.get(), &QSocketNotifier::activated, &form, [&] {
      stop->setEnabled(false);
      const int signal = ostrel::heron::stop_signal_come();
      ostrel::heron::signal_end_assured();
      form.run().end_at_signal(ostrel::stop_signals::signal_name(signal));
      ostrel::heron::end_heron_by(signal);
    });
  }
  form.show();
  form.Form_Load(arguments);
  return application.exec();
}

// Heron, the cluster controller. With one argument, an inversion folder, and the run
// settings stored, it starts a cluster run at once and ends when the run is complete;
// otherwise it waits for its user. Where there is no display it makes no window: a batch
// run goes on without one, and any other start ends saying what it lacks. A stop signal
// (SIGTERM, SIGINT, SIGHUP) ends it at once, with or without a window, its temporary folder
// removed: the tasks it started go on where they run. One it was started with ignored
// (nohup) passes it by. It raises its limit of open files to the hard limit at start; a
// run whose slots need more is refused at its set-up.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "common/display_check.h"
#include "fileio/stop_signals.h"
#include "heron/ui/cluster_controller_form.h"
#include "heron/windowless_heron.h"
#include "platform/posix/open_file_limit.h"
#include "platform/process/process_control.h"

int main(int argc, char** argv) {
  // Every task slot holds a pipe (and its ssh's error file) open: a long server list needs
  // more than the usual soft limit of open files.
  ostrel::platform::raise_open_file_limit();
  // Before Qt starts a thread of its own.
  ostrel::stop_signals::catch_signals([](int signal) {
    std::fprintf(stderr, "heron: ended by %s\n", ostrel::stop_signals::signal_name(signal).c_str());
    ostrel::platform::remove_error_folders();
    ostrel::stop_signals::end_by(signal);
  });
  if (!ostrel::display_available()) {
    return ostrel::heron::run_without_window(std::vector<std::string>(argv, argv + argc));
  }
  QApplication application(argc, argv);
  application.setApplicationName("Heron");
  const std::vector<std::string> arguments(argv, argv + argc);  // without Qt's own options
  ostrel::heron::ClusterControllerForm form;
  form.show();
  form.Form_Load(arguments);
  return application.exec();
}

// Skua, the task server. It takes no arguments: it listens as soon as its window is up and
// runs until the window is closed or it is sent a stop signal (SIGTERM, SIGINT, SIGHUP),
// which ends it as closing the window does; one it was started with ignored (nohup) passes
// it by. Where there is no display it serves without a window, its log on the standard
// error, until it is sent a stop signal.
#include <QApplication>
#include <QSocketNotifier>
#include <memory>

#include "common/display_check.h"
#include "fileio/stop_signals.h"
#include "platform/posix/open_file_limit.h"
#include "skua/ui/sluice_server_form.h"
#include "skua/windowless_skua.h"

int main(int argc, char** argv) {
  // Each client holds a pipe, and each task it remembers (up to 1024) the handle of its
  // program: a server of many clients and tasks needs more than the usual soft limit.
  ostrel::platform::raise_open_file_limit();
  ostrel::stop_signals::catch_signals();  // before Qt starts a thread of its own
  if (!ostrel::display_available()) return ostrel::skua::serve_without_window();
  QApplication application(argc, argv);
  application.setApplicationName("Skua");
  ostrel::skua::SluiceServerForm form;
  // A stop signal ends the event loop; the window is closed after it, outside any request
  // the server may be answering.
  std::unique_ptr<QSocketNotifier> stop;
  if (ostrel::stop_signals::stop_descriptor() >= 0) {
    stop = std::make_unique<QSocketNotifier>(ostrel::stop_signals::stop_descriptor(),
                                             QSocketNotifier::Read);
    QObject::connect(stop.get(), &QSocketNotifier::activated, &application,
                     &QCoreApplication::quit);
  }
  form.show();
  const int status = application.exec();
  if (form.isVisible()) form.close();
  return status;
}

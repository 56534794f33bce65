// Skua, the task server. It takes no arguments: it listens as soon as its window is up and
// runs until the window is closed. Where there is no display it serves without a window,
// its log on the standard error, until it is sent a stop signal.
#include <QApplication>

#include "common/display_check.h"
#include "skua/ui/sluice_server_form.h"
#include "skua/windowless_skua.h"

int main(int argc, char** argv) {
  if (!ostrel::display_available()) return ostrel::skua::serve_without_window();
  QApplication application(argc, argv);
  application.setApplicationName("Skua");
  ostrel::skua::SluiceServerForm form;
  form.show();
  return application.exec();
}

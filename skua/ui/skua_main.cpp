// Skua, the task server. It takes no arguments: it listens as soon as its window is up and
// runs until the window is closed.
#include <QApplication>

#include "skua/ui/sluice_server_form.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("Skua");
  ostrel::skua::SluiceServerForm form;
  form.show();
  return application.exec();
}

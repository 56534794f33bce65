// Heron, the cluster controller. With one argument, an inversion folder, and the run
// settings stored, it starts a cluster run at once and ends when the run is complete;
// otherwise it waits for its user.
#include <QApplication>
#include <string>
#include <vector>

#include "heron/ui/cluster_controller_form.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("Heron");
  const std::vector<std::string> arguments(argv, argv + argc);
  ostrel::heron::ClusterControllerForm form;
  form.show();
  form.Form_Load(arguments);
  return application.exec();
}

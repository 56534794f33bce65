// Kestrel, the inversion setup program: one main window, started from the folder where the
// user's definitions lie.
#include <QApplication>

#include "common/qt/qt_file_dialogs.h"
#include "common/qt/qt_prompt.h"
#include "kestrel/images/qt/qt_image_size.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/stop_signals.h"

int main(int argc, char** argv) {
  ostrel::kestrel::ui::catch_stop_signals();  // before Qt starts a thread of its own
  QApplication application(argc, argv);
  application.setApplicationName("Kestrel");
  // Qt's reader measures the pictures FreeImage does not recognise.
  ostrel::images::install_qt_image_size_fallback();
  ostrel::QtPrompt prompt;
  ostrel::QtFileDialogs dialogs;
  const ostrel::SettingsStore store;
  ostrel::kestrel::ui::Form_mag3d form({prompt, dialogs, store});
  form.Form_Load(argc > 0 ? argv[0] : "kestrel");
  form.show();
  return application.exec();
}

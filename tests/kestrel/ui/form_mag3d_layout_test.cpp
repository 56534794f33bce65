// The main window on the screen: it fits a small screen with its pages scrolling and its
// commands in view, no control moves when the method changes, every control shown has
// its label, and the check list covers the page it lies over.
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <map>

#include "common/folders.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

const fs::path examples = OSTREL_EXAMPLES_DIR;

struct shown_window {
  shown_window() {
    fixture.dialogs.queue_choice((examples / "magnetic" / "ridge_mag.inp").string());
    drive.trigger("menu_read_file(0)");
    form.show();
    QApplication::processEvents();
  }
  ~shown_window() { change_to_folder(before); }
  shown_window(const shown_window&) = delete;
  shown_window& operator=(const shown_window&) = delete;

  const std::string before = current_folder();
  ScratchFolder scratch;
  window_fixture fixture{scratch.path()};
  Form_mag3d& form = fixture.open();
  window_driver drive{form, fixture.prompt};
};

// Returns true when the whole of the widget lies inside the window and is drawn.
bool in_view(const QWidget* widget, const QWidget* window) {
  const QRect placed(widget->mapTo(window, QPoint(0, 0)), widget->size());
  return widget->isVisible() && window->rect().contains(placed) &&
         widget->visibleRegion().boundingRect() == widget->rect();
}

TEST(KestrelLayout, TheWindowFitsASmallScreenAndKeepsItsCommandsInView) {
  shown_window w;
  // A 1366 x 768 screen with room for a title bar and frame, and the screen of this test.
  EXPECT_LE(w.form.minimumSizeHint().width(), 1366 - 16);
  EXPECT_LE(w.form.minimumSizeHint().height(), 768 - 48);
  const QRect screen = w.form.screen()->availableGeometry();
  EXPECT_LE(w.form.width(), screen.width());
  EXPECT_LE(w.form.height(), screen.height());
  for (const QSize size : {QSize(1350, 720), QSize(800, 500)}) {
    SCOPED_TRACE(size.height());
    w.form.resize(size);
    QApplication::processEvents();
    EXPECT_EQ(w.form.size(), size);
    // The pages scroll to what does not fit; the commands of the last page stay in view.
    for (int page = 0; page < 4; ++page)
      EXPECT_NE(qobject_cast<QScrollArea*>(w.form.Tab_inversion->widget(page)), nullptr) << page;
    w.drive.page("Create Inversion");
    QApplication::processEvents();
    for (QPushButton* command :
         {w.form.Command_create_inversion[0], w.form.Command_create_inversion[1],
          w.form.Command_start_inversion, w.form.Command_checklist, w.form.Command_done_mag3d})
      EXPECT_TRUE(in_view(command, &w.form)) << command->text().toStdString();
  }
}

// The place of every control shown on the Parameters page, by name.
std::map<QString, QRect> places(const Form_mag3d& form) {
  std::map<QString, QRect> shown;
  const QWidget* page = form.Tab_inversion->widget(0);
  for (const QWidget* w : page->findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && w->isVisible())
      shown[w->objectName()] = QRect(w->mapTo(page, QPoint(0, 0)), w->size());
  return shown;
}

// Returns the names of the boxes and lists shown on the Parameters page that no label shown
// names (a label names its control or the row that holds it).
std::vector<std::string> unlabelled(const Form_mag3d& form) {
  const QWidget* page = form.Tab_inversion->widget(0);
  std::vector<const QWidget*> named;
  for (const QLabel* label : page->findChildren<QLabel*>())
    if (label->isVisible() && label->buddy() != nullptr) named.push_back(label->buddy());
  std::vector<std::string> missing;
  for (const QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || (qobject_cast<const QLineEdit*>(w) == nullptr &&
                            qobject_cast<const QComboBox*>(w) == nullptr))
      continue;
    bool found = false;
    for (const QWidget* buddy : named) found = found || buddy == w || buddy->isAncestorOf(w);
    if (!found) missing.push_back(w->objectName().toStdString());
  }
  return missing;
}

TEST(KestrelLayout, NoControlMovesWhenTheMethodChangesAndEachShownControlHasItsLabel) {
  shown_window w;
  w.form.resize(1280, 720);
  std::map<QString, QRect> first_place;
  for (int method = 0; method < 7; ++method) {
    w.form.Combo_inversion_method->setCurrentIndex(method);
    for (int type : {-2, 0, 20}) {
      // Corvex: the first data types that show the further lists.
      if (type != -2) {
        if (method != 6) continue;
        w.form.Combo_data_type[0]->setCurrentIndex(w.form.Combo_data_type[0]->findData(type));
      }
      QApplication::processEvents();
      SCOPED_TRACE(w.form.Combo_inversion_method->currentText().toStdString() + " type " +
                   std::to_string(type));
      for (const auto& [name, place] : places(w.form)) {
        const auto [at, added] = first_place.emplace(name, place);
        EXPECT_EQ(at->second.topLeft(), place.topLeft()) << name.toStdString();
      }
      EXPECT_EQ(unlabelled(w.form), std::vector<std::string>{});
    }
  }
  // Corvex's optional data type without a type shows "NA".
  EXPECT_EQ(w.form.Combo_optional_data_type[0]->currentText().toStdString(), "NA");
  EXPECT_EQ(w.form.current_.calculation_data_types[0], -1);
}

TEST(KestrelLayout, TheChecklistCoversWhatLiesBelowIt) {
  shown_window w;
  w.drive.page("Create Inversion");
  w.drive.click("Command_checklist");
  QApplication::processEvents();
  ASSERT_TRUE(w.form.Frame_checklist->isVisible());
  EXPECT_TRUE(w.form.Frame_checklist->autoFillBackground());
  const QWidget* location = w.form.findChild<QGroupBox*>("Frame_location");
  ASSERT_NE(location, nullptr);
  const QRect covered(w.form.Frame_checklist->mapTo(&w.form, QPoint(0, 0)),
                      w.form.Frame_checklist->size());
  EXPECT_TRUE(covered.contains(QRect(location->mapTo(&w.form, QPoint(0, 0)), location->size())));
  w.drive.click("Command_close_checklist");
  EXPECT_FALSE(w.form.Frame_checklist->isVisible());
}

}  // namespace
}  // namespace ostrel::test

/*
 * Drives the Qt prompt, file dialog, progress and text box adapters against real widgets. A global
 * QtApplication environment keeps one application for all tests. when_shown answers modal dialogs:
 * it starts a polling timer before the blocking call, so the timer fires inside the dialog's own
 * event loop, checks what was shown and closes the dialog with the wanted button. Each test sets
 * the application name, which message boxes without a title show.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/qt/qt_file_dialogs.h"
#include "common/qt/qt_progress.h"
#include "common/qt/qt_prompt.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

// The application lives from before the first test to after the last one, and is gone
// before the process ends (Qt must not be torn down by static destructors).
class QtApplication final : public ::testing::Environment {
 public:
  // QApplication holds on to argc and argv, so both live in members that outlast it.
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }
  static QApplication& get() { return *static_cast<QApplication*>(QApplication::instance()); }

 private:
  int argc_ = 1;
  // A writable array, because QApplication takes char* arguments.
  char name_[16] = "common_qt_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
// gtest takes ownership of the environment. The pointer is kept only so the registration runs
// during static initialisation.
[[maybe_unused]] auto* const kApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

QApplication& application() { return QtApplication::get(); }

// Runs `act` on the modal dialog of type D as soon as it is shown.
template <class D>
void when_shown(std::function<void(D*)> act) {
  // Parented to the application, so the timer is deleted with it if no dialog ever shows.
  auto* timer = new QTimer(&application());
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // Other widgets and other dialog types are ignored, and the timer keeps polling every 5 ms.
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      timer->stop();
      // The timer stops before act runs, so a slow act cannot be entered twice. It is deleted
      // later because it is still inside its own slot.
      timer->deleteLater();
      act(dialog);
    }
  });
  timer->start(5);
}

class QtCommon : public ::testing::Test {
 protected:
  // Message boxes without a title take this name, as the first question checks.
  void SetUp() override { application().setApplicationName("Kestrel"); }
};

TEST_F(QtCommon, ConvertsFiltersForQt) {
  // Each description|pattern pair becomes one Qt filter. ";" turns into a space and "*.*" into
  // "*". A description without parentheses gets its patterns appended.
  EXPECT_EQ(qt_name_filters("Inversion Definition Files (*.inp)|*.inp|All files (*.*)|*.*"),
            (QStringList{"Inversion Definition Files (*.inp)", "All files (*)"}));
  EXPECT_EQ(qt_name_filters("Data Files (*.sus;*.den;*.mod)|*.sus;*.den;*.mod"),
            (QStringList{"Data Files (*.sus *.den *.mod)"}));
  EXPECT_EQ(qt_name_filters("Grids|*.grd"), (QStringList{"Grids (*.grd)"}));
  EXPECT_TRUE(qt_name_filters("").isEmpty());
}

TEST_F(QtCommon, QuestionsGiveTheDefaultOnEnterAndCancelOrNoOnEscape) {
  QtPrompt prompt;
  when_shown<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->text(), "That file already, exists, overwrite?");
    EXPECT_EQ(box->windowTitle(), "Kestrel");
    box->defaultButton()->click();
  });
  // Clicking the default button returns the default answer passed in, here no.
  EXPECT_EQ(prompt.ask("That file already, exists, overwrite?", Buttons::yes_no, Answer::no),
            Answer::no);
  when_shown<QMessageBox>([](QMessageBox* box) { box->escapeButton()->click(); });
  // Escape on a yes/no/cancel box means cancel, whatever the default.
  EXPECT_EQ(prompt.ask("Go on?", Buttons::yes_no_cancel, Answer::yes, "Title"), Answer::cancel);
  when_shown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  EXPECT_EQ(prompt.ask("Go on?", Buttons::yes_no, Answer::no), Answer::yes);
  when_shown<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), "Error");
    box->accept();
  });
  prompt.show_message("Output complete", "Error", MessageIcon::critical);
}

TEST_F(QtCommon, SaveDiscardCancelQuestionsShowThoseButtons) {
  QtPrompt prompt;
  const struct {
    QMessageBox::StandardButton clicked;
    Answer answer;
  } cases[] = {{QMessageBox::Save, Answer::yes},
               {QMessageBox::Discard, Answer::no},
               {QMessageBox::Cancel, Answer::cancel}};
  for (const auto& c : cases) {
    // c is captured by reference. This works because the dialog is answered and closed within the
    // same loop pass.
    when_shown<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->standardButtons(),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
      // With a default answer of yes, Save is the default button.
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
      box->button(c.clicked)->click();
    });
    EXPECT_EQ(prompt.ask("Save the changes?", Buttons::save_discard_cancel, Answer::yes), c.answer);
  }
  when_shown<QMessageBox>([](QMessageBox* box) { box->escapeButton()->click(); });
  EXPECT_EQ(prompt.ask("Save the changes?", Buttons::save_discard_cancel, Answer::yes),
            Answer::cancel);
}

TEST_F(QtCommon, AShortMessageLeavesRoomForItsTitle) {
  QtPrompt prompt;
  int width = 0, title = 0;
  when_shown<QMessageBox>([&](QMessageBox* box) {
    width = box->width();
    title = box->fontMetrics().horizontalAdvance(box->windowTitle());
    box->accept();
  });
  prompt.show_message("Output complete");
  EXPECT_GE(width, 320);
  // The box is widened to at least 320 pixels, and to at least its title's text width plus 3×48 =
  // 144.
  EXPECT_GE(width, title + 3 * 48);
}

TEST_F(QtCommon, InputBoxesGiveTheTextOrNothing) {
  QtPrompt prompt;
  when_shown<QInputDialog>([](QInputDialog* dialog) {
    // The box starts with the default text passed in. A rejected box gives nullopt.
    EXPECT_EQ(dialog->textValue(), "1");
    dialog->setTextValue("2");
    dialog->accept();
  });
  EXPECT_EQ(prompt.input_text("Which component?", "Read model component", "1"), "2");
  when_shown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(prompt.input_text("Enter a name for this location", "Specify Name"), std::nullopt);
}

TEST_F(QtCommon, FileDialogsShowTheRequestAndReturnTheChoice) {
  test::ScratchFolder folder;
  const QString root = QString::fromStdString(folder.path().string());
  QtFileDialogs dialogs;
  FileDialogRequest request;
  request.title = "Select the parameter file to read";
  request.filter = "Setup Files (*.inp)|*.inp|All files (*.*)|*.*";
  request.filter_index = 2;
  request.initial_folder = folder.path().string();
  request.file_name = "setup.inp";
  when_shown<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Select the parameter file to read");
    // filter_index counts from 1, so 2 picks the second filter, converted to "All files (*)".
    EXPECT_EQ(dialog->selectedNameFilter(), "All files (*)");
    // Folders are compared in canonical form, so links or different spellings of the scratch
    // folder do not matter.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(root).canonicalPath());
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    dialog->selectFile(root + "/chosen.inp");
    static_cast<QDialog*>(dialog)->accept();
  });
  const auto chosen = dialogs.open_file(request);
  ASSERT_TRUE(chosen.has_value());
  // The file need not exist.
  EXPECT_EQ(QFileInfo(QString::fromStdString(*chosen)).fileName(), "chosen.inp");
  EXPECT_EQ(QFileInfo(QString::fromStdString(*chosen)).dir().canonicalPath(),
            QDir(root).canonicalPath());

  // Asking for a save dialog with a default extension. The dialog adds that suffix and does not
  // ask before overwriting.
  request.default_extension = "inp";
  when_shown<QFileDialog>([](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "inp");
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    dialog->reject();
  });
  EXPECT_EQ(dialogs.save_file(request), std::nullopt);
}

TEST_F(QtCommon, ProgressFillsBoxLabelAndBar) {
  QPlainTextEdit box;
  QLabel label;
  QProgressBar bar;
  {
    QtProgress progress(&box, &label, &bar);
    progress.set_busy(true);
    // set_busy(true) sets an override cursor, which must be gone once the progress object is
    // destroyed, as checked after the block.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    progress.add_line("Creating inversion parameter files");
    progress.add_line("Inversion processing complete");
    progress.set_caption("Write mesh file");
    progress.start_bar();
    // Waiting past the 50 ms interval lets the next update draw. 37.5 is shown as 37.
    QThread::msleep(60);
    progress.update_fraction(37.5, 100);
    EXPECT_EQ(bar.value(), 37);
    EXPECT_FALSE(bar.isHidden());
    progress.hide_bar();
    EXPECT_TRUE(bar.isHidden());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the busy cursor goes with the progress
  EXPECT_EQ(box.toPlainText(), "Creating inversion parameter files\nInversion processing complete");
  EXPECT_EQ(label.text(), "Write mesh file");
  // Null widgets are allowed, and calls on them do nothing visible.
  QtProgress nothing(nullptr, nullptr, nullptr);
  nothing.add_line("x");
  nothing.start_bar();
}

TEST_F(QtCommon, ProgressDrawsTheBarAtMostEvery50Milliseconds) {
  QProgressBar bar;
  QtProgress progress(nullptr, nullptr, &bar);
  int drawn = 0;
  // valueChanged counts each value actually written to the bar.
  QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++drawn; });
  QElapsedTimer clock;
  clock.start();
  progress.start_bar();
  for (int percent = 1; percent <= 99; ++percent) progress.update_percentage(percent);
  const qint64 spent = clock.elapsed();
  // The first 0, then one a 50 ms at most (the loop takes far less than that).
  EXPECT_LE(drawn, 1 + static_cast<int>(spent / 50));
  QThread::msleep(60);
  progress.update_percentage(100);  // 50 ms later the bar follows again
  EXPECT_EQ(bar.value(), 100);
}

TEST_F(QtCommon, LineEditIsATextBox) {
  QLineEdit edit;
  LineEditTextBox box(&edit);
  box.set_text("mesh.txt");
  EXPECT_EQ(edit.text(), "mesh.txt");
  // Non-ASCII UTF-8 bytes pass through both ways unchanged.
  edit.setText("caf\xC3\xA9.obs");
  EXPECT_EQ(box.text(), "caf\xC3\xA9.obs");
}

}  // namespace
}  // namespace ostrel

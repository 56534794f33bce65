// A refused edit on the real window, with real message boxes: keys typed into a box, the
// box that refuses them answered with a mouse click on its OK button, and then the page
// tabs and the other boxes used as a user goes on.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "common/qt/qt_prompt.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

const fs::path examples = OSTREL_EXAMPLES_DIR;

// Shows every message in a real modal box and keeps its text.
class boxes_prompt final : public Prompt {
 public:
  std::vector<std::string> texts;

 protected:
  void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) override {
    texts.emplace_back(text);
    real_.show_message(text, title, icon);
  }
  Answer do_ask(std::string_view text, Buttons buttons, Answer answer, std::string_view title,
                MessageIcon icon) override {
    texts.emplace_back(text);
    return real_.ask(text, buttons, answer, title, icon);
  }
  std::optional<std::string> do_input_text(std::string_view, std::string_view,
                                           std::string_view) override {
    return std::nullopt;
  }

 private:
  QtPrompt real_;
};

// Answers each message box with a click on its OK button. A box that comes back more than
// `patience` times is a loop: the refused box is then given a good value, so that the
// test ends.
class box_answerer {
 public:
  box_answerer(QWidget& window, QLineEdit* refused_box, QString good_value)
      : window_(window), box_(refused_box), good_(std::move(good_value)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(2);
  }
  int answered = 0;

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      // The window manager gives the window back its activation when a box closes.
      if (QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() == nullptr)
        window_.activateWindow();
      return;
    }
    if (++answered > patience) box_->setText(good_);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
  }
  static constexpr int patience = 4;
  QWidget& window_;
  QLineEdit* box_;
  QString good_;
  QTimer timer_;
};

void click_tab(Form_mag3d& form, const QString& caption) {
  QTabBar* bar = form.Tab_inversion->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i) == caption)
      QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
}

QString page_shown(const Form_mag3d& form) {
  return form.Tab_inversion->tabText(form.Tab_inversion->currentIndex());
}

// Lets the boxes shown come and go and the focus settle.
void settle() {
  for (int i = 0; i < 20; ++i) QTest::qWait(5);
}

// Clicks into the box and types the text over what it holds; `then` is the key that ends
// the typing (none to stay in the box).
void type_into(QLineEdit* box, const QString& text, Qt::Key then = Qt::Key_Tab) {
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, text);
  if (then != Qt::Key_unknown) QTest::keyClick(box, then);
  settle();
}

using texts = std::vector<std::string>;
constexpr char tile_size_refused[] =
    "The X tile size must be more than twice the number of overlap cells";

// The refinement example on a window shown with real message boxes: tiles of 24 cells
// overlapping by 4, on the Mesh page.
struct refinement_window {
  refinement_window() {
    write_refinement_example(examples, scratch.path());
    form.Form_Load("kestrel_ui_test");
    form.resize(1100, 800);
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    fixture.dialogs.queue_choice((scratch / "existing.msh").string());
    form.menu_read_inversion_mesh->trigger();
    fixture.dialogs.queue_choice((scratch / "refined.inp").string());
    form.menu_read_file[0]->trigger();
    settle();
    click_tab(form, "Mesh");
    EXPECT_EQ(page_shown(form), "Mesh");
    prompt.texts.clear();
    answerer.answered = 0;
  }

  ScratchFolder scratch;
  window_fixture fixture{scratch.path()};
  boxes_prompt prompt;
  Form_mag3d form{{prompt, fixture.dialogs, fixture.store}};
  box_answerer answerer{form, form.Text_x_tile_size, "24"};
};

TEST(KestrelRefusedEdit, ShowsItsMessageOnceAndKeepsTheFocusAndTheOtherEdits) {
  refinement_window w;
  Form_mag3d& form = w.form;
  type_into(form.Text_x_tile_size, "8");
  EXPECT_EQ(w.prompt.texts, texts{tile_size_refused});
  EXPECT_EQ(w.answerer.answered, 1);
  EXPECT_TRUE(form.Text_x_tile_size->hasFocus());
  EXPECT_EQ(form.Text_x_tile_size->selectedText(), "8");
  EXPECT_EQ(form.current_.x_tile_size, 24);

  // A page tab works; the refused text left as it was gives way to the last good one.
  w.prompt.texts.clear();
  click_tab(form, "Parameters");
  settle();
  EXPECT_EQ(page_shown(form), "Parameters");
  click_tab(form, "Mesh");
  settle();
  EXPECT_EQ(page_shown(form), "Mesh");
  EXPECT_EQ(form.Text_x_tile_size->text(), "24");

  // The other boxes take what is typed into them.
  type_into(form.Text_y_tile_size, "30", Qt::Key_unknown);
  type_into(form.Text_tile_overlap, "6");
  EXPECT_EQ(w.prompt.texts, texts{});
  EXPECT_EQ(form.current_.y_tile_size, 30);
  EXPECT_EQ(form.current_.tile_overlap, 6);
  EXPECT_EQ(form.Text_y_tile_size->text(), "30");

  // A new refused edit is told once more; typed over, the box takes the new text.
  type_into(form.Text_x_tile_size, "12");
  EXPECT_EQ(w.prompt.texts, texts{tile_size_refused});
  ASSERT_TRUE(form.Text_x_tile_size->hasFocus());
  QTest::keyClicks(form.Text_x_tile_size, "40");
  QTest::keyClick(form.Text_x_tile_size, Qt::Key_Tab);
  settle();
  EXPECT_EQ(w.prompt.texts, texts{tile_size_refused});
  EXPECT_EQ(form.current_.x_tile_size, 40);
  EXPECT_EQ(form.Text_x_tile_size->text(), "40");
  EXPECT_EQ(w.answerer.answered, 2);
}

// A box emptied while the tiles are still to be counted is no refusal: nothing is said and
// the focus goes on to the next box.
TEST(KestrelRefusedEdit, ABoxTheMeshWaitsOnIsLetGoWithoutAWord) {
  refinement_window w;
  Form_mag3d& form = w.form;
  QLineEdit* count = form.Text_number_x_tiles;
  QTest::mouseClick(count, Qt::LeftButton, Qt::NoModifier, count->rect().center());
  QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(count, Qt::Key_Delete);
  QTest::keyClick(count, Qt::Key_Tab);
  settle();
  EXPECT_EQ(w.prompt.texts, texts{});
  EXPECT_FALSE(count->hasFocus());
  EXPECT_EQ(count->text(), "");
  // Until then the other tile boxes wait as well.
  type_into(form.Text_tile_overlap, "6");
  EXPECT_EQ(w.prompt.texts, texts{});
  EXPECT_FALSE(form.Text_tile_overlap->hasFocus());
  EXPECT_EQ(form.current_.tile_overlap, 4);
  EXPECT_EQ(w.answerer.answered, 0);
}

TEST(KestrelRefusedEdit, AWarningOfTheRefinedMeshIsShownOncePerEdit) {
  refinement_window w;
  Form_mag3d& form = w.form;
  // A z blend of 3 cells reaches below the existing mesh's core (the refined bottom is
  // -500 m, the existing one -600 m, cells of 50 m).
  type_into(form.Text_z_blend, "3");
  type_into(form.Text_x_tile_size, "20");
  EXPECT_EQ(w.prompt.texts,
            texts{"The lower z limit of the z-blend interval is below the core mesh region of "
                  "the original model"});
  EXPECT_EQ(form.current_.x_tile_size, 20);
  w.prompt.texts.clear();
  QTest::mouseClick(form.Text_tile_overlap, Qt::LeftButton);
  QTest::mouseClick(form.Text_number_x_tiles, Qt::LeftButton);
  click_tab(form, "Parameters");
  settle();
  EXPECT_EQ(page_shown(form), "Parameters");
  EXPECT_EQ(w.prompt.texts, texts{});
}

}  // namespace
}  // namespace ostrel::test

// The column boxes of the data pages offscreen: names dropped from a file's names line,
// each box storing the name chosen, typing rules and the topography file box.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

// Gives a box's text as std::string so it compares directly with string literals.
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

TEST(KestrelColumns, NamesDropListFilledFromTheNamesLineAndEachBoxStoresItsChoice) {
  ScratchFolder scratch;
  // A names line starting with '#' holds seven names, followed by one data row.
  write_file(scratch / "survey.csv", "#east,north,elev,tmi,vd,line,alt\r\n1,2,3,4,5,6,7\r\n");
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  form.show();
  // The queued path answers the file dialog the next click opens, so the location box then shows
  // just the file name.
  fixture.dialogs.queue_choice((scratch / "survey.csv").string());
  form.Command_select_data_file[0]->click();
  EXPECT_EQ(text(form.Text_data_locations[0]), "survey.csv");
  EXPECT_TRUE(form.Text_data_file[0]->toPlainText().startsWith("#east,north"));
  // Names line 0: numbers.
  form.Text_UBC_locations_xpos[0]->setText("1");
  form.Text_UBC_locations_magpos[0]->setText("4");
  EXPECT_EQ(form.current_.x_column[0], 1);
  EXPECT_EQ(form.current_.data_columns[0], 4);
  form.Text_UBC_locations_name_line[0]->setText("1");
  EXPECT_EQ(form.column_files[0].column_name_count, 7);
  EXPECT_EQ(text(form.Text_UBC_locations_xpos[0]), "east");
  EXPECT_EQ(text(form.Text_UBC_locations_magpos[0]), "tmi");
  // The line column, still 0, shows empty text until a choice is made.
  EXPECT_EQ(text(form.Text_UBC_locations_lpos), "");
  ASSERT_EQ(form.Combo_names[0]->count(), 8);
  EXPECT_EQ(form.Combo_names[0]->itemText(0).toStdString(), "N/A");

  const struct {
    QLineEdit* box;
    int entry;
    int32_t* stored;
  } choices[] = {
      {form.Text_UBC_locations_xpos[0], 2, &form.current_.x_column[0]},
      {form.Text_UBC_locations_ypos[0], 1, &form.current_.y_column[0]},
      {form.Text_UBC_locations_zpos[0], 7, &form.current_.z_column[0]},
      {form.Text_UBC_locations_magpos[0], 5, &form.current_.data_columns[0]},
      {form.Text_UBC_locations_magpos[1], 4, &form.current_.data_columns[1]},
      {form.Text_UBC_locations_magpos[2], 3, &form.current_.data_columns[2]},
      {form.Text_UBC_locations_lpos, 6, &form.current_.line_column},
      {form.Text_UBC_locations_valpos, 1, &form.current_.extra_value_column},
  };
  // Clicking a box shows the shared drop list at the box's width, preselecting the stored column
  // when it lies in 1 to 7 and "N/A" otherwise. Choosing an entry hides the list, stores its index
  // and shows its name in the box.
  for (const auto& c : choices) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    const int before = *c.stored;
    QTest::mouseClick(c.box, Qt::LeftButton);
    ASSERT_FALSE(form.Combo_names[0]->isHidden());
    EXPECT_EQ(form.Combo_names[0]->currentIndex(), before >= 1 && before <= 7 ? before : 0);
    EXPECT_EQ(form.Combo_names[0]->geometry().width(), c.box->width());
    form.Combo_names[0]->setCurrentIndex(c.entry);
    EXPECT_TRUE(form.Combo_names[0]->isHidden());
    EXPECT_EQ(*c.stored, c.entry);
    EXPECT_EQ(text(c.box), form.Combo_names[0]->itemText(c.entry).toStdString());
  }
  // "N/A" for the line column stores 0 and shows "N/A".
  QTest::mouseClick(form.Text_UBC_locations_lpos, Qt::LeftButton);
  form.Combo_names[0]->setCurrentIndex(0);
  EXPECT_EQ(form.current_.line_column, 0);
  EXPECT_EQ(text(form.Text_UBC_locations_lpos), "N/A");
  // Typing is ignored while names are shown.
  form.Text_UBC_locations_xpos[0]->setText("3");
  EXPECT_EQ(form.current_.x_column[0], 2);

  // Names line back to 0: numbers again, and typed numbers count.
  form.Text_UBC_locations_name_line[0]->setText("0");
  EXPECT_EQ(text(form.Text_UBC_locations_xpos[0]), "2");
  EXPECT_EQ(text(form.Text_UBC_locations_zpos[0]), "7");
  EXPECT_EQ(text(form.Text_UBC_locations_lpos), "");
  // Without names, clicking a box opens no drop list.
  QTest::mouseClick(form.Text_UBC_locations_xpos[0], Qt::LeftButton);
  EXPECT_TRUE(form.Combo_names[0]->isHidden());
  form.Text_UBC_locations_xpos[0]->setText("3");
  EXPECT_EQ(form.current_.x_column[0], 3);
  // The extra value column takes a typed 0. Typing 0 into the line column box, though, leaves the
  // stored 4 as it was.
  form.Text_UBC_locations_valpos->setText("0");
  EXPECT_EQ(form.current_.extra_value_column, 0);
  form.Text_UBC_locations_lpos->setText("4");
  form.Text_UBC_locations_lpos->setText("0");
  EXPECT_EQ(form.current_.line_column, 4);
}

// The topography page uses index 1. Its names are split on blanks, and its names line is set
// before the file is chosen.
TEST(KestrelColumns, TopographyNamesBlankSeparatedAndFirstLineChecks) {
  ScratchFolder scratch;
  write_file(scratch / "topo.xyz", "X Y Z\n1 2 3\n");
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  form.show();
  form.Text_UBC_locations_zpos[0]->setText("5");
  form.Text_UBC_locations_zpos[1]->setText("3");
  form.Text_UBC_locations_name_line[1]->setText("1");
  fixture.dialogs.queue_choice((scratch / "topo.xyz").string());
  form.Command_select_data_file[1]->click();
  // Choosing a topography file checks the first topography type.
  EXPECT_TRUE(form.Check_topo_type[0]->isChecked());
  EXPECT_EQ(text(form.Text_UBC_locations_zpos[1]), "Z");
  QTest::mouseClick(form.Text_UBC_locations_zpos[1], Qt::LeftButton);
  ASSERT_FALSE(form.Combo_names[1]->isHidden());
  // The stored z column 3 preselects "Z", the third name.
  EXPECT_EQ(form.Combo_names[1]->currentIndex(), 3);
  form.Combo_names[1]->setCurrentIndex(1);
  EXPECT_EQ(form.current_.z_column[1], 1);
  // Choosing on page 1 leaves page 0's z column at 5.
  EXPECT_EQ(form.current_.z_column[0], 5);

  const struct {
    QLineEdit* box;
    const char* typed;
    const char* message;
  } checks[] = {
      {form.Text_UBC_locations_nhead[1], "x", "The number of the first data line is not numeric"},
      {form.Text_UBC_locations_nhead[1], "0", "The number of the first data line must be positive"},
      {form.Text_UBC_locations_nstep[1], "", "The data read increment is not numeric"},
      {form.Text_UBC_locations_nstep[1], "-1", "The data read increment must be positive"},
  };
  // Typed as a user types, and ended with Return.
  const auto type = [](QLineEdit* box, const char* text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  };
  // Each bad entry must produce exactly one prompt with its message. The prompt record is cleared
  // first so earlier messages do not count.
  for (const auto& c : checks) {
    fixture.prompt.clear();
    type(c.box, c.typed);
    EXPECT_EQ(fixture.prompt.texts(), std::vector<std::string>{c.message});
  }
  // A valid first data line is stored once Return is pressed.
  type(form.Text_UBC_locations_nhead[1], "3");
  EXPECT_EQ(form.current_.first_data_line[1], 3);

  // Emptying the topography box: the top of the mesh; cancelling the dialog: the data file.
  form.Text_data_locations[1]->setText("");
  EXPECT_TRUE(form.Check_topo_type[1]->isChecked());
  EXPECT_FALSE(form.Check_topo_type[0]->isChecked());
  EXPECT_EQ(form.current_.topo_type, kestrel::topography_type::mesh_top);
  form.Command_select_data_file[1]->click();
  EXPECT_TRUE(form.Check_topo_type[0]->isChecked());
  // The last dialog shown must carry the topography title.
  EXPECT_EQ(fixture.dialogs.shown().back().request.title, "Select the topo data file");
}

TEST(KestrelColumns, AReadDefinitionShowsItsColumnsByName) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  fixture.dialogs.queue_choice(
      (fs::path(OSTREL_EXAMPLES_DIR) / "magnetic" / "ridge_mag.inp").string());
  // Reading the example definition through the first page's read menu shows its columns by name
  // and loads its data file's text.
  form.menu_read_file[0]->trigger();
  EXPECT_EQ(text(form.Text_UBC_locations_xpos[0]), "x");
  EXPECT_EQ(text(form.Text_UBC_locations_zpos[0]), "elev");
  EXPECT_EQ(text(form.Text_UBC_locations_magpos[0]), "tmi");
  EXPECT_FALSE(form.Text_data_file[0]->toPlainText().isEmpty());
}

}  // namespace
}  // namespace ostrel::test

// Kestrel's dialogs offscreen, driven through the window's modal runner: the IGRF dialog,
// the point-transform dialog and the edit dialog with the working-directory dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/folders.h"
#include "common/number_format.h"
#include "kestrel/ui/form_define_point_transform.h"
#include "kestrel/ui/form_utility_define_igrf.h"
#include "kestrel/ui/form_utility_edit_control.h"
#include "numlib/igrf.h"
#include "window_driver.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

using kestrel::ui::Form_define_point_transform;
using kestrel::ui::Form_mag3d;
using kestrel::ui::Form_utility_define_IGRF;
using kestrel::ui::Form_utility_edit_control;

// Returns the box's text as a std::string, so the checks below can compare it directly with
// std::string values such as format_number's results.
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// Runs `drive` on the dialog of type T that the window shows.
template <typename T>
void when_shown(Form_mag3d& form, std::function<void(T&)> drive) {
  // Replaces the window's modal runner, so the next dialog the window would run modally is handed
  // to `drive` instead of waiting for a user. Install it before the click that opens the dialog.
  form.run_modal = [drive](QDialog& dialog) {
    auto* typed = dynamic_cast<T*>(&dialog);
    // An ASSERT inside this void lambda returns only from the lambda, so `drive` is skipped and
    // the test fails when the window shows a dialog of another type.
    ASSERT_NE(typed, nullptr);
    drive(*typed);
  };
}

TEST(KestrelIgrf, DateAndPlaceGiveTheLibrarysFieldCopiedBackRounded) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  // The expected field comes straight from the library and not from the dialog. The dialog's shown
  // and copied values must equal these numbers once they are rounded by format_number.
  double d = 0, i = 0, f = 0, dd = 0, di = 0, df = 0;
  std::int32_t status = 0;
  // These arguments match what `calculate` types: latitude 30°30'0" S is -30.5, longitude 150.25,
  // elevation 100, and the date 15/7/2010 is given as a fractional year.
  numlib::IGRF10(1, 2010.0 + 195.0 / 364.0, -30.5, 150.25, 100.0, d, i, f, dd, di, df, status);
  ASSERT_EQ(status, 0);

  // Save starts disabled, because no result exists before a calculation. The lambda then types a
  // place and clicks Calculate inside the dialog.
  const auto calculate = [](Form_utility_define_IGRF& dialog) {
    EXPECT_FALSE(dialog.Command_save_igrf->isEnabled());
    dialog.Text_IGRF_date->setText("15/7/2010");
    dialog.Text_IGRF_latitude->setText("30 30 0 S");
    dialog.Text_IGRF_longitude->setText("150.25");
    dialog.Text_IGRF_elevation->setText("100");
    dialog.Command_calculate_IGRF->click();
  };
  // Calculated and not saved: Done offers no copy.
  when_shown<Form_utility_define_IGRF>(form, [&](Form_utility_define_IGRF& dialog) {
    calculate(dialog);
    EXPECT_EQ(text(dialog.Text_IGRF_intensity), format_number(f, "0.0"));
    EXPECT_EQ(text(dialog.Text_IGRF_inclination), format_number(i, "0.000"));
    EXPECT_EQ(text(dialog.Text_IGRF_declination), format_number(d, "0.000"));
    EXPECT_EQ(text(dialog.Text_IGRF_intensity_SV), format_number(df, "0.00"));
    // The dialog shows the library's inclination change divided by 60, not di as returned.
    EXPECT_EQ(text(dialog.Text_IGRF_inclination_SV), format_number(di / 60, "0.000"));
    EXPECT_TRUE(dialog.Command_save_igrf->isEnabled());
    dialog.Command_done->click();
  });
  // Clicking the window's button opens the dialog through the runner installed above. Done,
  // clicked inside that runner, closes the dialog.
  form.Command_calculate_IGRF->click();
  // No prompt appears: a result that was calculated but never saved offers no copy.
  EXPECT_TRUE(fixture.prompt.entries().empty());

  // Saved under a name: Done offers the copy, and Yes fills the field boxes.
  when_shown<Form_utility_define_IGRF>(form, [&](Form_utility_define_IGRF& dialog) {
    calculate(dialog);
    // Queued ahead of the Save click, this input answers the name prompt that Save raises.
    fixture.prompt.queue_input("Ridge camp");
    dialog.Command_save_igrf->click();
    dialog.Command_done->click();
  });
  // The copy question is asked in the window's click after the dialog closes, so the Yes answer is
  // queued before that click.
  fixture.prompt.queue_answer(Answer::yes);
  form.Command_calculate_IGRF->click();
  EXPECT_EQ(fixture.prompt.texts(),
            (std::vector<std::string>{"Enter a name for this location", "Copy the IGRF values?"}));
  // The window's intensity box keeps two decimals, while the dialog shows one decimal.
  EXPECT_EQ(text(form.Text_mag_intensity), format_number(f, "0.00"));
  EXPECT_EQ(text(form.Text_mag_inclination), format_number(i, "0.000"));
  EXPECT_EQ(text(form.Text_mag_declination), format_number(d, "0.000"));
  // current_ holds the float parsed from the rounded text, not the raw library value f. For that
  // reason the expectation goes through format_number and then parse_number.
  EXPECT_EQ(form.current_.mag_intensity,
            static_cast<float>(*parse_number(format_number(f, "0.00"))));
  EXPECT_EQ(form.current_.mag_declination,
            static_cast<float>(*parse_number(format_number(d, "0.000"))));

  // Next time the stored place is listed; choosing it offers the copy without a calculation.
  fixture.prompt.clear();
  when_shown<Form_utility_define_IGRF>(form, [&](Form_utility_define_IGRF& dialog) {
    // Exactly one place was saved, and the dialog opens with no place selected.
    ASSERT_EQ(dialog.Combo_IGRF->count(), 1);
    EXPECT_EQ(dialog.Combo_IGRF->currentIndex(), -1);
    dialog.Combo_IGRF->setCurrentIndex(0);
    // Choosing the stored place fills the boxes in their stored formats: the day and month padded
    // to two digits, the latitude in fixed-width degrees, minutes, seconds and hemisphere, and the
    // elevation with one decimal.
    EXPECT_EQ(text(dialog.Text_IGRF_date), "15/07/2010");
    EXPECT_EQ(text(dialog.Text_IGRF_latitude), "  30 30  0.000S");
    EXPECT_EQ(text(dialog.Text_IGRF_elevation), "100.0");
    dialog.Command_done->click();
  });
  // Answering No leaves the window's boxes as they are. Only the copy question is recorded,
  // because choosing the place ran no calculation and raised no name prompt.
  fixture.prompt.queue_answer(Answer::no);
  form.Command_calculate_IGRF->click();
  EXPECT_EQ(fixture.prompt.texts(), std::vector<std::string>{"Copy the IGRF values?"});
}

TEST(KestrelIgrf, AFailedCalculationShowsNoResultAndCannotBeSaved) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  // The stored place is named "Base" while the window's current place is named "base". The dialog
  // still selects it at index 0, so the name match ignores case.
  fixture.store.save("IGRF", "Base", " 2010.5;-30; 150; 0; 57000; -60; 11; 1;-2; 3");
  form.igrf_current.name = "base";
  when_shown<Form_utility_define_IGRF>(form, [&](Form_utility_define_IGRF& dialog) {
    EXPECT_EQ(dialog.Combo_IGRF->currentIndex(), 0);  // the window's place, case aside
    EXPECT_EQ(text(dialog.Text_IGRF_intensity), "57000.0");
    // The library rejects this date. The dialog clears every result box, disables Save and reports
    // the code -2.
    dialog.Text_IGRF_date->setText("1/1/2300");
    dialog.Command_calculate_IGRF->click();
    EXPECT_EQ(text(dialog.Text_IGRF_intensity), "");
    EXPECT_EQ(text(dialog.Text_IGRF_declination_SV), "");
    EXPECT_FALSE(dialog.Command_save_igrf->isEnabled());
    // An empty latitude is refused with its own message, so both failures appear, in order, in the
    // prompt list checked below.
    dialog.Text_IGRF_latitude->setText("");
    dialog.Command_calculate_IGRF->click();
    dialog.Command_done->click();
  });
  form.Command_calculate_IGRF->click();
  EXPECT_EQ(fixture.prompt.texts(),
            (std::vector<std::string>{"The IGRF calculation returned error code: -2",
                                      "The latitude is invalid"}));
}

TEST(KestrelPointTransform, DoneKeepsTheTransformAndCancelChangesNothing) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  // Cancel on an undefined record: nothing changes, the button keeps its colour.
  when_shown<Form_define_point_transform>(form, [](Form_define_point_transform& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Point Transform Definition");
    // The record starts undefined, so the rotation typed before Cancel must not reach current_.
    EXPECT_FALSE(dialog.Zarn24_PointTransform->Check_transform_defined->isChecked());
    dialog.Zarn24_PointTransform->Text_rotation->setText("45");
    dialog.Command_cancel_transform->click();
  });
  form.Command_define_coordinate_transform->click();
  EXPECT_FALSE(form.current_.point_transform.is_defined());
  EXPECT_EQ(form.current_.point_transform.rotation, 0);
  // An empty style sheet means the button is still uncoloured; a defined transform turns it red,
  // as checked further down.
  EXPECT_TRUE(form.Command_define_coordinate_transform->styleSheet().isEmpty());

  // A refused entry keeps the dialog open; a good one is kept and set.
  when_shown<Form_define_point_transform>(form, [&](Form_define_point_transform& dialog) {
    auto& control = *dialog.Zarn24_PointTransform;
    control.Check_transform_defined->setChecked(true);
    control.Text_rotation->setText("30");
    // A zero scale is refused when Done is clicked. dialog.result stays at -1 and the refusal
    // message is shown.
    control.Text_x_scale->setText("0");
    dialog.Command_done_transformation->click();
    EXPECT_EQ(dialog.result, -1);
    EXPECT_EQ(fixture.prompt.last_text(), "The scales of a transform must not be 0");
    control.Text_x_scale->setText("2");
    control.Text_x_target_origin->setText("500000.5");
    control.Text_y_source_origin->setText("-100");
    dialog.Command_done_transformation->click();
    // With a non-zero scale the entry is accepted, and result becomes 0.
    EXPECT_EQ(dialog.result, 0);
  });
  form.Command_define_coordinate_transform->click();
  const auto& record = form.current_.point_transform;
  EXPECT_TRUE(record.is_defined());
  EXPECT_EQ(record.rotation, 30);
  EXPECT_EQ(record.x_scale, 2);
  EXPECT_EQ(record.x_target_origin, 500000.5);
  EXPECT_EQ(record.y_source_origin, -100);
  // The window's point_transformer receives the same record that current_ keeps.
  EXPECT_EQ(form.point_transformer.current().x_target_origin, 500000.5);
  EXPECT_TRUE(form.Command_define_coordinate_transform->styleSheet().contains("red"));

  // Shown again, the dialog shows what was kept.
  when_shown<Form_define_point_transform>(form, [](Form_define_point_transform& dialog) {
    EXPECT_EQ(text(dialog.Zarn24_PointTransform->Text_x_target_origin), "500000.5");
    dialog.Command_cancel_transform->click();
  });
  form.Command_define_coordinate_transform->click();
  EXPECT_TRUE(form.current_.point_transform.is_defined());
}

TEST(KestrelEditDialog, EachModeShowsAndStoresItsItems) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  RecordingPrompt prompt;
  const struct {
    int32_t mode;
    int shown;
  } modes[] = {{0, 3}, {1, 1}, {2, 1}, {3, 4}, {4, 5}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    kestrel::edit_dialog_state state;
    state.edit_mode = m.mode;
    state.edit_item_count = 3;
    state.edit_caption = "Mesh options";
    // Item 2 carries the first field 3 and is shown as a check box; all other items are shown as
    // text boxes. The loop at the next check fills each text box with "typed n" and checks each
    // check box.
    for (int n = 1; n <= 6; ++n)
      state.items.push_back(
          {n == 2 ? 3 : 0, 0, "item " + std::to_string(n), "Caption", "", 0, 0, false});
    Form_utility_edit_control dialog(state, prompt);
    ASSERT_EQ(dialog.edit_control->item_count(), m.shown);
    // Only mode 2 shows the path frame, and it edits item 1's text as a directory.
    EXPECT_EQ(dialog.Frame_set_path->isHidden(), m.mode != 2);
    if (m.mode == 2) {
      EXPECT_EQ(text(dialog.Text_directory), "item 1");
      dialog.Text_directory->setText("/tmp");
    } else {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Mesh options");
    }
    for (int n = 1; n <= m.shown && m.mode != 2; ++n)
      if (auto* box = qobject_cast<QLineEdit*>(dialog.edit_control->item_widget(n)))
        box->setText(QString("typed %1").arg(n));
      else
        static_cast<QCheckBox*>(dialog.edit_control->item_widget(n))->setChecked(true);
    dialog.Command_Done->click();
    EXPECT_EQ(state.dialog_cancelled, 0);
    // Items beyond the shown count keep their original text. A checked box stores value 1, while a
    // text box stores its typed text.
    for (int n = 1; n <= 6; ++n) {
      const auto& item = state.items[n - 1];
      if (n > m.shown)
        EXPECT_EQ(item.text, "item " + std::to_string(n));
      else if (m.mode == 2)
        EXPECT_EQ(item.text, "/tmp");
      else if (n == 2 && m.mode != 1)
        EXPECT_EQ(item.value, 1);
      else
        EXPECT_EQ(item.text, "typed " + std::to_string(n));
    }
  }
  // A number item that holds no number keeps the dialog open with the control's message.
  kestrel::edit_dialog_state state;
  state.edit_mode = 1;
  state.items.push_back({});
  state.edit_mode = 0;
  state.edit_item_count = 1;
  // A number item (first field 1) holds "5" and has the caption "Cells", which appears in the
  // refusal message.
  state.items[0] = {1, 0, "5", "Cells", "", 0, 0, false};
  Form_utility_edit_control dialog(state, prompt);
  // Set to -1 beforehand, so any write by Done or Cancel would show in the checks that follow.
  state.dialog_cancelled = -1;
  static_cast<QLineEdit*>(dialog.edit_control->item_widget(1))->setText("many");
  dialog.Command_Done->click();
  EXPECT_EQ(prompt.last_text(), "The value of Cells is not a number");
  EXPECT_EQ(state.dialog_cancelled, -1);
  // The refused Done neither stores the typed "many" nor closes the dialog, so the item keeps "5".
  EXPECT_EQ(state.items[0].text, "5");
  dialog.Command_cancel->click();
  EXPECT_EQ(state.dialog_cancelled, -1);
}

TEST(KestrelEditDialog, WorkingDirectoryFromTheMenu) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  const std::string before = current_folder();
  const std::string working = form.working_folder;
  when_shown<Form_utility_edit_control>(form, [](Form_utility_edit_control& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Specify the current working directory");
    // Done with an empty directory changes neither the window's working folder nor the process's
    // current folder.
    dialog.Text_directory->setText("");
    dialog.Command_Done->click();
  });
  form.menu_working_directory->trigger();
  EXPECT_EQ(form.working_folder, working);
  EXPECT_EQ(current_folder(), before);

  const std::string chosen = scratch.path().string();
  when_shown<Form_utility_edit_control>(form, [&](Form_utility_edit_control& dialog) {
    dialog.Text_directory->setText(QString::fromStdString(chosen));
    dialog.Command_Done->click();
  });
  form.menu_working_directory->trigger();
  EXPECT_EQ(form.working_folder, chosen);
  // The window keeps the path as typed, while the process's current folder is compared in resolved
  // form. The scratch path may pass through symbolic links that the current folder does not show.
  EXPECT_EQ(std::filesystem::path(current_folder()), std::filesystem::canonical(chosen));
  // Restores the process's current folder so the tests that run later start from it.
  change_to_folder(before);
}

TEST(KestrelEditDialog, TheWorkingFolderStartsAtTheCurrentFolderAndACreateAsksNoReadersQuestion) {
  namespace fs = std::filesystem;
  ScratchFolder scratch;
  const std::string before = current_folder();
  fs::copy(fs::path(OSTREL_EXAMPLES_DIR) / "magnetic", scratch / "definitions");
  fs::create_directories(scratch / "out");
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  window_driver drive(form, fixture.prompt);
  fixture.dialogs.queue_choice((scratch / "definitions" / "ridge_mag.inp").string());
  drive.trigger("menu_read_file(0)");
  const std::string definitions = current_folder();
  // Reading the definition leaves the current folder at the scratch folder the fixture opened
  // with.
  ASSERT_EQ(fs::path(definitions), scratch.path());  // a read moves no folder

  // Done without an edit leaves the current folder where it was.
  std::string offered;
  when_shown<Form_utility_edit_control>(form, [&](Form_utility_edit_control& dialog) {
    offered = text(dialog.Text_directory);
    dialog.Command_Done->click();
  });
  drive.trigger("menu_working_directory");
  // The dialog offers the current folder as its directory, and Done without an edit keeps it.
  EXPECT_EQ(offered, definitions);
  EXPECT_EQ(current_folder(), definitions);
  form.set_dir1_path((scratch / "out").string());
  drive.type("Text_directory_name", "ridge");
  drive.click("Command_create_inversion(0)");
  EXPECT_EQ(drive.take_messages(),
            std::vector<std::string>{"Output complete: " + (scratch / "out" / "ridge").string()});

  // A data file gone since the read: its dialog cancelled, the check names the file.
  fs::rename(scratch / "definitions" / "ridge_mag.csv", scratch / "elsewhere.csv");
  drive.type("Text_directory_name", "again");
  drive.click("Command_create_inversion(0)");
  ASSERT_FALSE(fixture.dialogs.shown().empty());
  EXPECT_EQ(fixture.dialogs.shown().back().request.title,
            "Could not find Observed Data file please specify its location");
  const auto shown = drive.take_messages();
  ASSERT_EQ(shown.size(), 1u);
  // The one message names the missing file's problem and does not contain the dialog's "Cancel
  // reading" wording.
  EXPECT_EQ(shown[0].find("Cancel reading"), std::string::npos) << shown[0];
  change_to_folder(before);
}

}  // namespace
}  // namespace ostrel::test

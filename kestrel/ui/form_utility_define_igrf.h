// The IGRF dialog: a stored place or a typed date and place, the field computed at it, and
// the place saved under a name. It works on the caller's working copy; "Done" leaves the
// copy with `accepted` set when it holds a field the main window may copy.
#pragma once

#include <QDialog>
#include <vector>

#include "common/prompt.h"
#include "common/settings_store.h"
#include "kestrel/igrf/igrf_places.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ostrel::kestrel::ui {

class Form_utility_define_IGRF final : public QDialog {
 public:
  Form_utility_define_IGRF(igrf_definition& working, const SettingsStore& store, Prompt& prompt,
                           QWidget* parent = nullptr);

  // Fills the place list and selects the working copy's place; Save starts disabled.
  void Form_Load();
  void Combo_IGRF_Click();
  void Command_calculate_IGRF_Click();
  void Command_save_igrf_Click();
  void Command_done_Click();
  void Command_cancel_Click();

  std::vector<igrf_definition> igrf_places;

  QGroupBox* Frame_IGRF = nullptr;
  QComboBox* Combo_IGRF = nullptr;
  QLineEdit* Text_IGRF_date = nullptr;
  QLineEdit* Text_IGRF_longitude = nullptr;
  QLineEdit* Text_IGRF_latitude = nullptr;
  QLineEdit* Text_IGRF_elevation = nullptr;
  QPushButton* Command_calculate_IGRF = nullptr;
  QLineEdit* Text_IGRF_intensity = nullptr;
  QLineEdit* Text_IGRF_inclination = nullptr;
  QLineEdit* Text_IGRF_declination = nullptr;
  QLineEdit* Text_IGRF_intensity_SV = nullptr;
  QLineEdit* Text_IGRF_inclination_SV = nullptr;
  QLineEdit* Text_IGRF_declination_SV = nullptr;
  QPushButton* Command_save_igrf = nullptr;
  QPushButton* Command_done = nullptr;
  QPushButton* Command_cancel = nullptr;

 private:
  void show_results(const igrf_result_texts& texts);

  igrf_definition& working_;
  const SettingsStore& store_;
  Prompt& prompt_;
};

}  // namespace ostrel::kestrel::ui

// The main window's dialogs: the IGRF field, the point transform and the working folder.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "common/folders.h"
#include "kestrel/ui/form_define_point_transform.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/form_utility_define_igrf.h"
#include "kestrel/ui/form_utility_edit_control.h"

namespace ostrel::kestrel::ui {

void Form_mag3d::Command_calculate_IGRF_Click() {
  igrf_working = igrf_current;
  igrf_working.accepted = false;
  {
    Form_utility_define_IGRF dialog(igrf_working, services_.store, services_.prompt, this);
    run_modal(dialog);
  }
  if (!igrf_working.accepted) return;
  if (services_.prompt.ask("Copy the IGRF values?", Buttons::yes_no, Answer::yes) != Answer::yes)
    return;
  igrf_current = igrf_working;
  // The boxes' own edit handlers store the values in the definition.
  const igrf_field_texts texts = field_texts(igrf_current);
  Text_mag_intensity->setText(QString::fromStdString(texts.intensity));
  Text_mag_inclination->setText(QString::fromStdString(texts.inclination));
  Text_mag_declination->setText(QString::fromStdString(texts.declination));
}

void Form_mag3d::define_point_transform(point_transform_definition& record) {
  Form_define_point_transform dialog(services_.prompt, this);
  dialog.copy = record;
  dialog.result = -1;
  dialog.Form_Load();
  run_modal(dialog);
  if (dialog.result == -1) return;
  record = dialog.copy;
  point_transformer.set(record);
}

void Form_mag3d::Command_define_coordinate_transform_Click() {
  define_point_transform(current_.point_transform);
  Command_define_coordinate_transform->setStyleSheet(
      current_.point_transform.is_defined() ? "background-color: red;" : QString());
}

int Form_mag3d::set_working_direcory() {
  // The dialog starts at the folder that is current now (a read or "Set Work Dir" may have
  // moved it), so that Done without an edit changes nothing.
  working_folder = current_folder();
  return kestrel::set_working_direcory(edit_dialog, working_folder, [this](edit_dialog_state& s) {
    Form_utility_edit_control dialog(s, services_.prompt, this);
    s.dialog_cancelled = -1;  // closing the window counts as Cancel
    run_modal(dialog);
  });
}

}  // namespace ostrel::kestrel::ui

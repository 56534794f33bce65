/*
 * A dialog that edits the caller's igrf_definition in place. The constructor builds the grid,
 * connects every handler through connect_guarded, and then calls Form_Load, which fills the combo
 * from the store. Choosing a stored place copies it whole into the working copy and marks it
 * accepted. Calculate reads the typed texts into a copy, computes the field, shows it, enables
 * Save and only then replaces the working copy. Save stores the working copy under the place list.
 * Done closes with 0 and the hidden Cancel with -1.
 */
#include "kestrel/ui/form_utility_define_igrf.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "kestrel/ui/handler_guard.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Form_utility_define_IGRF::Form_utility_define_IGRF(igrf_definition& working,
                                                   const SettingsStore& store, Prompt& prompt,
                                                   QWidget* parent)
    : QDialog(parent), working_(working), store_(store), prompt_(prompt) {
  setObjectName("Form_utility_define_IGRF");
  setWindowTitle("IGRF Field Definition");
  Frame_IGRF = frame("Frame_IGRF", "IGRF Field");
  auto* g = new QGridLayout(Frame_IGRF);
  Combo_IGRF = named(new QComboBox, "Combo_IGRF");
  // Columns 0 and 1 hold the caption and box. The calls that pass 2 put a second pair on the same
  // row, for example "dF" beside "Intensity" on row 6.
  add_row(g, 0, "Name", Combo_IGRF);
  Text_IGRF_date = line_edit(
      "Text_IGRF_date", "Date for calculating the IGRF field (in decimal years or as d/m/yyyy)");
  Text_IGRF_longitude = line_edit("Text_IGRF_longitude", "(decimal degrees or dd mm ss.sss)");
  Text_IGRF_latitude = line_edit("Text_IGRF_latitude", "(decimal degrees or dd mm ss.sss)");
  Text_IGRF_elevation = line_edit("Text_IGRF_elevation");
  // The elevation starts at 0, so a date and place alone are enough for a calculation.
  Text_IGRF_elevation->setText("0");
  add_row(g, 1, "Date", Text_IGRF_date);
  add_row(g, 2, "Longitude", Text_IGRF_longitude);
  add_row(g, 3, "Latitude", Text_IGRF_latitude);
  add_row(g, 4, "Elevation", Text_IGRF_elevation);
  Command_calculate_IGRF = named(new QPushButton("Calculate IGRF"), "Command_calculate_IGRF");
  g->addWidget(Command_calculate_IGRF, 5, 0, 1, 4);
  Text_IGRF_intensity = line_edit("Text_IGRF_intensity");
  Text_IGRF_inclination = line_edit("Text_IGRF_inclination");
  Text_IGRF_declination = line_edit("Text_IGRF_declination");
  Text_IGRF_intensity_SV = line_edit("Text_IGRF_intensity_SV");
  Text_IGRF_inclination_SV = line_edit("Text_IGRF_inclination_SV");
  Text_IGRF_declination_SV = line_edit("Text_IGRF_declination_SV");
  add_row(g, 6, "Intensity", Text_IGRF_intensity);
  add_row(g, 6, "dF", Text_IGRF_intensity_SV, 2);
  add_row(g, 7, "Inclination", Text_IGRF_inclination);
  add_row(g, 7, "dIncl", Text_IGRF_inclination_SV, 2);
  add_row(g, 8, "Declination", Text_IGRF_declination);
  add_row(g, 8, "dDecl", Text_IGRF_declination_SV, 2);
  Command_save_igrf = named(new QPushButton("Save IGRF field definitions"), "Command_save_igrf");
  g->addWidget(Command_save_igrf, 9, 0, 1, 4);

  Command_done = named(new QPushButton("Done"), "Command_done");
  Command_cancel = named(new QPushButton("Cancel"), "Command_cancel");
  // Cancel stays hidden, so Done is the only visible way to close the dialog, and it leaves the
  // working copy as it stands.
  Command_cancel->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Command_cancel);
  buttons->addWidget(Command_done);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Frame_IGRF);
  layout->addLayout(buttons);

  // currentIndexChanged also fires on the unblocked setCurrentIndex in Form_Load. That is how the
  // boxes are filled for the working copy's place.
  connect_guarded(this, prompt_, Combo_IGRF, &QComboBox::currentIndexChanged,
                  [this] { Combo_IGRF_Click(); });
  connect_guarded(this, prompt_, Command_calculate_IGRF, &QPushButton::clicked,
                  [this] { Command_calculate_IGRF_Click(); });
  connect_guarded(this, prompt_, Command_save_igrf, &QPushButton::clicked,
                  [this] { Command_save_igrf_Click(); });
  connect_guarded(this, prompt_, Command_done, &QPushButton::clicked,
                  [this] { Command_done_Click(); });
  connect_guarded(this, prompt_, Command_cancel, &QPushButton::clicked,
                  [this] { Command_cancel_Click(); });
  // Form_Load runs after the connections, so its selection of the working place reaches
  // Combo_IGRF_Click.
  Form_Load();
}

void Form_utility_define_IGRF::Form_Load() {
  igrf_places = load_IGRF_names(store_, working_, prompt_);
  {
    // While the list is cleared, refilled and set to no selection, the blocker keeps
    // Combo_IGRF_Click from running on the intermediate indexes.
    const QSignalBlocker blocker(Combo_IGRF);
    Combo_IGRF->clear();
    for (const igrf_definition& place : igrf_places) Combo_IGRF->addItem(qtext(place.name));
    Combo_IGRF->setCurrentIndex(-1);
  }
  // An empty name, or a name not in the list, leaves the combo unselected and the boxes at their
  // defaults.
  if (!working_.name.empty()) {
    const int index = find_igrf_place(igrf_places, working_.name);
    if (index >= 0) Combo_IGRF->setCurrentIndex(index);
  }
  // Save stays off until a calculation succeeds; selecting a stored place does not enable it.
  Command_save_igrf->setEnabled(false);
}

void Form_utility_define_IGRF::show_results(const igrf_result_texts& t) {
  Text_IGRF_intensity->setText(qtext(t.intensity));
  Text_IGRF_inclination->setText(qtext(t.inclination));
  Text_IGRF_declination->setText(qtext(t.declination));
  Text_IGRF_intensity_SV->setText(qtext(t.intensity_change));
  Text_IGRF_inclination_SV->setText(qtext(t.inclination_change));
  Text_IGRF_declination_SV->setText(qtext(t.declination_change));
}

void Form_utility_define_IGRF::Combo_IGRF_Click() {
  const int index = Combo_IGRF->currentIndex();
  // Index -1 (no selection) and any index past the list are ignored.
  if (index < 0 || index >= static_cast<int>(igrf_places.size())) return;
  const igrf_definition& place = igrf_places[static_cast<std::size_t>(index)];
  const igrf_place_texts texts = place_texts(place);
  Text_IGRF_date->setText(qtext(texts.date));
  Text_IGRF_latitude->setText(qtext(texts.latitude));
  Text_IGRF_longitude->setText(qtext(texts.longitude));
  Text_IGRF_elevation->setText(qtext(texts.elevation));
  show_results(texts.results);
  // The stored place replaces the whole working copy, including its name, and counts as accepted.
  working_ = place;
  working_.accepted = true;
}

void Form_utility_define_IGRF::Command_calculate_IGRF_Click() {
  const igrf_entry entry{
      Text_IGRF_date->text().toStdString(), Text_IGRF_longitude->text().toStdString(),
      Text_IGRF_latitude->text().toStdString(), Text_IGRF_elevation->text().toStdString()};
  // The calculation works on a copy. A text that fails to read leaves the working copy, the shown
  // results and the Save button exactly as they were.
  igrf_definition computed = working_;
  if (read_igrf_entry(entry, computed, prompt_) != 0) return;
  if (calculate_igrf(computed, prompt_) != 0) {
    // A failed calculation leaves no result to show, save or copy.
    show_results({});
    Command_save_igrf->setEnabled(false);
    working_.accepted = false;
    return;
  }
  // Only a successful calculation reaches this point. Only here is Save enabled and the working
  // copy replaced by the computed definition.
  show_results(result_texts(computed));
  Command_save_igrf->setEnabled(true);
  working_ = computed;
}

void Form_utility_define_IGRF::Command_save_igrf_Click() {
  // This saves the working copy as it stands, which is the result of the last successful
  // calculation, since Save is enabled only after one.
  save_igrf_place(store_, igrf_places, working_, prompt_);
}

// Closing with 0 keeps whatever the working copy holds, accepted or not.
void Form_utility_define_IGRF::Command_done_Click() { done(0); }

void Form_utility_define_IGRF::Command_cancel_Click() { done(-1); }

}  // namespace ostrel::kestrel::ui

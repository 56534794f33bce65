// The data files of the "Observed Data" and "Topo Data" pages and their column boxes: the
// file shown as text, table or picture, the names of its columns dropped over a box on a
// click, and what typing into the boxes stores.
#include <QEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>

#include "common/number_format.h"
#include "common/path_text.h"
#include "common/qt/qt_file_dialogs.h"
#include "common/text_helpers.h"
#include "kestrel/datasources/data_file_columns.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/images/backdrop_drawing.h"
#include "kestrel/images/image_definition.h"
#include "kestrel/images/qt/image_canvas.h"
#include "kestrel/inversion/create_road.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/widget_helpers.h"
#include "platform/geosoft/geosoft_environment.h"

namespace ostrel::kestrel::ui {
namespace {

// The file filter of the grid choices (the topography grid and entries 2 to 5), written as
// description|patterns pairs.
constexpr const char* grid_filter =
    "Grid Files (*.grd;*.ers;*.tif)|*.grd;*.ers;*.tif;*.tiff|All files (*.*)|*.*";

// Runs a function on a mouse press or a double click of a widget.
class mouse_filter final : public QObject {
 public:
  // The box passed as parent owns the filter, so the filter goes when its box goes.
  mouse_filter(QObject* parent, QEvent::Type type, std::function<void()> run)
      : QObject(parent), type_(type), run_(std::move(run)) {}
  // Returns false, so the widget still handles the press or double click itself (for example,
  // placing the cursor) after `run_`.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) run_();
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> run_;
};

// A blank or all-blank name is false without touching the file system; the error_code form turns a
// bad path into false instead of an exception, and a folder is false too.
bool file_exists(const std::string& name) {
  std::error_code error;
  return !trim_blanks(name).empty() && std::filesystem::is_regular_file(name, error);
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Signals are blocked so that text set by code does not run the box's textChanged handlers, such
// as column_box_Change or Text_data_locations_Change.
void set_box_text(QLineEdit* box, const std::string& text) {
  const QSignalBlocker blocker(box);
  box->setText(qtext(text));
}

// Stores a box's accepted entry in its field, or shows why it is refused; returns 0 or -1.
int store_entry(const Result<int32_t>& entry, int32_t& field, Prompt& prompt) {
  // On a refused entry the field keeps its old value.
  if (!entry) {
    prompt.show_message(entry.failure().what());
    return -1;
  }
  field = *entry;
  return 0;
}

}  // namespace

// For x, y and z, the box depends on the file index. The data, line and extra codes have only file
// 0's boxes, and Index does not select them. A code outside the cases gives nullptr.
QLineEdit* Form_mag3d::column_box(int Index, int code) const {
  switch (code) {
    case column_x:
      return Text_UBC_locations_xpos[Index];
    case column_y:
      return Text_UBC_locations_ypos[Index];
    case column_z:
      return Text_UBC_locations_zpos[Index];
    case column_data_1:
    case column_data_2:
    case column_data_3:
      return Text_UBC_locations_magpos[code - column_data_1];
    case column_line:
      return Text_UBC_locations_lpos;
    case column_extra:
      return Text_UBC_locations_valpos;
  }
  return nullptr;
}

// The Geosoft environment, session and held source are made first, because display_data_file reads
// through them.
void Form_mag3d::connect_column_handlers() {
  geosoft_ = platform::make_unavailable_geosoft();
  geosoft_session_ = std::make_unique<GeosoftSession>(*geosoft_, services_.prompt, "kestrel");
  held_source_ = std::make_unique<open_data_source>();
  for (int i = 0; i < 2; ++i) {
    // File 0 (observed data) has every code from column_x to column_extra; file 1 (topography) has
    // only x, y and z. The loop relies on these codes being consecutive.
    const int codes = i == 0 ? column_extra : column_z;
    for (int code = column_x; code <= codes; ++code) {
      QLineEdit* box = column_box(i, code);
      // A press rather than a focus change opens the names list. The handler runs through
      // `guarded` by hand, because it does not come through `on`.
      box->installEventFilter(new mouse_filter(box, QEvent::MouseButtonPress, [this, i, code] {
        guarded([this, i, code] { column_box_Click(i, code); });
      }));
      on(box, &QLineEdit::textChanged, [this, i, code] { column_box_Change(i, code); });
    }
    on_edit_finished(Text_UBC_locations_nhead[i],
                     [this, i] { return Text_UBC_locations_nhead_LostFocus(i); });
    on_edit_finished(Text_UBC_locations_nstep[i],
                     [this, i] { return Text_UBC_locations_nstep_LostFocus(i); });
    on(Text_UBC_locations_name_line[i], &QLineEdit::textChanged,
       [this, i] { Text_UBC_locations_name_line_Change(i); });
    on(Combo_names[i], &QComboBox::currentIndexChanged, [this, i] { Combo_names_Click(i); });
  }
  // The six file entries: 0 is the observed data, 1 the topography, and 2 to 5 the grids.
  for (int i = 0; i < 6; ++i) {
    QLineEdit* box = Text_data_locations[i];
    box->installEventFilter(new mouse_filter(box, QEvent::MouseButtonDblClick, [this, i] {
      guarded([this, i] { Text_data_locations_DblClick(i); });
    }));
    // The select button does the same as a double click on the box.
    on(Command_select_data_file[i], &QPushButton::clicked,
       [this, i] { Text_data_locations_DblClick(i); });
    on(box, &QLineEdit::textChanged, [this, i] { Text_data_locations_Change(i); });
    on_edit_finished(box, [this, i] { return Text_data_locations_LostFocus(i); });
  }
}

// Resets the view, then takes one of three paths. A missing file goes back to kind 0. Observed
// data, or a file that is not an image, is shown as text or as a table. An image is drawn into its
// picture. Only entries 0 and 1 have a text box and a table.
void Form_mag3d::display_data_file(int Index) {
  if (Index <= 1) {
    Text_data_file[Index]->clear();
    Grid_database[Index]->hide();
    Text_data_file[Index]->show();
  }
  if (Index >= 1 && Picture_mag[Index] != nullptr) Picture_mag[Index]->clear();
  const std::string name = current_.data_files[Index];
  if (!file_exists(name)) {
    // file_kind is 0 for text, 1 for an image and 2 for a table; a missing file counts as text.
    if (Index <= 1) column_files[Index].file_kind = 0;
    if (Index == 1) {
      Check_topo_type[0]->setChecked(true);
      Check_topo_type[1]->setChecked(false);
      current_.topo_type = topography_type::data_file;
    }
    return;
  }
  bool image = false;
  // Only the topography and the grids are tried as images. The scratch definition exists only for
  // this test and is cleared straight after.
  if (Index >= 1) {
    images::ImageDefinition scratch;
    scratch.file_name = name;
    image = images::check_image_file(scratch, services_.prompt) == 0;
    images::clear_image_definition(1, scratch);
  }
  if (Index == 0 || !image) {
    // A grid entry that is not an image shows nothing more.
    if (Index >= 2) return;
    column_files[Index].file_kind = 0;
    if (Index == 1) {
      Frame_data_file_image[1]->hide();
      Frame_data_file_definitions[1]->show();
    }
    data_file_view view;
    data_source_context context{*geosoft_session_, data_source_, *held_source_};
    // On failure, the text box stays empty from the clearing above and file_kind stays 0.
    if (show_data_file_columns(name, current_.names_line[Index], view, context) == 0) {
      // A table takes its column names and count from the view, so its names list needs no names
      // line.
      if (view.kind == 1) {
        column_files[Index].file_kind = 2;
        column_files[Index].names = view.column_names;
        column_files[Index].column_name_count = view.column_count;
        Grid_database[Index]->clear();
        Grid_database[Index]->setColumnCount(view.grid_columns);
        Grid_database[Index]->setRowCount(view.grid_rows);
        int row = 0;
        // Lines split at newlines and cells at tabs after trimming. For example, "a\tb\n1\t2"
        // fills two rows of two cells each.
        for (const auto& line : split_text(view.grid_text, '\n')) {
          int column = 0;
          for (const auto& cell : split_text(trim_blanks(line), '\t'))
            Grid_database[Index]->setItem(row, column++,
                                          new QTableWidgetItem(qtext(std::string(cell))));
          ++row;
        }
        Text_data_file[Index]->hide();
        Grid_database[Index]->show();
      } else {
        QString text = qtext(view.text);
        // Turning CRLF into LF makes each line of a file with Windows line endings show once, with
        // no stray carriage returns.
        text.replace("\r\n", "\n");
        Text_data_file[Index]->setPlainText(text);
      }
    }
    if (Index == 1) {
      Check_topo_type[0]->setChecked(true);
      Check_topo_type[1]->setChecked(false);
      current_.topo_type = topography_type::data_file;
    }
    // The box shows only the file name, while the field keeps the full path.
    set_box_text(Text_data_locations[Index], file_name_of_path(name));
    return;
  }
  if (Index <= 1) column_files[Index].file_kind = 1;
  if (Index == 1) {
    Frame_data_file_definitions[1]->hide();
    Frame_data_file_image[1]->show();
  }
  QLabel* picture = Picture_mag[Index];
  if (picture == nullptr) return;
  // At least 300 by 240, so a picture that has not been laid out yet (size zero) still gets a
  // drawing.
  const int width = std::max(picture->width(), 300), height = std::max(picture->height(), 240);
  images::ImageCanvas canvas(width, height);
  images::BackdropRequest request;
  images::BackdropMapping mapping;
  // If drawing fails, the picture stays cleared.
  if (images::display_background_image(name, request, canvas, mapping, services_.prompt) == 0)
    picture->setPixmap(QPixmap::fromImage(canvas.image()));
}

// Fills the names list from the file's names line. Signals are blocked so that clearing and adding
// entries do not run Combo_names_Click. The list stays hidden until a box is clicked.
void Form_mag3d::load_location_column_names(int Index) {
  if (Index > 1) return;
  kestrel::load_location_column_names(current_.data_files[Index], current_.names_line[Index], Index,
                                      column_files[Index]);
  const QSignalBlocker blocker(Combo_names[Index]);
  Combo_names[Index]->clear();
  for (const std::string& name : column_files[Index].names)
    Combo_names[Index]->addItem(qtext(name));
  Combo_names[Index]->hide();
}

// Names are read again only when the boxes should show names but none are loaded; a table's names
// come from display_data_file instead.
void Form_mag3d::display_location_column_definitions(int Index) {
  if (Index > 1) return;
  column_file_state& state = column_files[Index];
  if (shows_column_names(current_.names_line[Index], state) && state.column_name_count == 0 &&
      state.file_kind != 2)
    load_location_column_names(Index);
  if (state.file_kind == 2) {
    const QSignalBlocker blocker(Combo_names[Index]);
    Combo_names[Index]->clear();
    for (const std::string& name : state.names) Combo_names[Index]->addItem(qtext(name));
  }
  const int last = Index == 0 ? column_extra : column_z;
  for (int code = column_x; code <= last; ++code) {
    // Each box's text comes from the names of the file that column_names_file gives for it, which
    // need not be Index.
    const int names_file = column_names_file(Index, code);
    set_box_text(column_box(Index, code),
                 column_box_text(current_, column_files[names_file], Index, code));
  }
}

// Drops the names list over the clicked box with the box's width and selects the entry of the
// box's current column. picked_column tells Combo_names_Click which box the choice goes to.
void Form_mag3d::column_box_Click(int Index, int code) {
  const int file = column_names_file(Index, code);
  const column_file_state& state = column_files[file];
  QComboBox* list = Combo_names[file];
  // No list is dropped when the file shows column numbers or the list is empty.
  if (!drops_names_list(current_.names_line[file], state) || list->count() < 1) return;
  QLineEdit* box = column_box(Index, code);
  // The list is placed in its parent's coordinates, so the box's top-left is mapped into them.
  const QPoint place = box->mapTo(list->parentWidget(), QPoint(0, 0));
  list->setGeometry(place.x(), place.y(), box->width(), list->sizeHint().height());
  list->raise();
  // events_suppressed together with the blocker keeps this selection from being stored as a user
  // choice.
  events_suppressed = true;
  {
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(names_list_entry(column_value(current_, Index, code),
                                           static_cast<std::size_t>(list->count())));
  }
  events_suppressed = false;
  list->show();
  picked_column = code;
}

void Form_mag3d::Combo_names_Click(int Index) {
  if (events_suppressed) return;
  QComboBox* list = Combo_names[Index];
  list->hide();
  // A code below column_x means no box has been clicked yet.
  if (picked_column < column_x) return;
  // The x, y and elevation boxes of the list's own file; the others are file 0's.
  const int file = picked_column <= column_z ? Index : 0;
  // File 1's list serves only its x, y and z boxes.
  if (picked_column > column_z && Index != 0) return;
  // No current entry (-1) counts as entry 0.
  const int entry = std::max(list->currentIndex(), 0);
  int32_t& column = column_value(current_, file, picked_column);
  // Choosing the column already held changes neither the field nor the box.
  if (entry == column) return;
  column = entry;
  set_box_text(column_box(file, picked_column), list->itemText(entry).toStdString());
}

void Form_mag3d::column_box_Change(int Index, int code) {
  const int file = column_names_file(Index, code);
  // Names count as shown only when some are loaded and the names line is not 0. typed_column then
  // reads the text as a name or a number; text it rejects leaves the field as it was.
  const bool names_shown =
      column_files[file].column_name_count > 0 && current_.names_line[file] != 0;
  if (const auto column =
          typed_column(column_box(Index, code)->text().toStdString(), code, names_shown))
    column_value(current_, Index, code) = *column;
}

// Used before the checks. In names mode a box's text must match a column name; otherwise it must
// be a number or blank.
int Form_mag3d::take_column_boxes(int Index) {
  // A box that shows a column name holds the column chosen from the list; one that shows
  // a number is read as it stands.
  static constexpr const char* names[] = {"",    "X",   "Y",    "Z",          "mag",
                                          "mag", "mag", "line", "extra value"};
  const int last = Index == 0 ? column_extra : column_z;
  for (int code = column_x; code <= last; ++code) {
    const int file = column_names_file(Index, code);
    QLineEdit* box = column_box(Index, code);
    // Missing boxes are skipped, and so are hidden second and third data boxes (codes strictly
    // between column_data_1 and column_line).
    if (box == nullptr || (code > column_data_1 && code < column_line && box->isHidden())) continue;
    const std::string text(trim_blanks(box->text().toStdString()));
    const column_file_state& state = column_files[file];
    if (shows_column_names(current_.names_line[file], state)) {
      // A blank box holds no column, whatever it held before: the checks ask for it.
      if (text.empty()) {
        column_value(current_, Index, code) = 0;
        continue;
      }
      // A box still showing its stored column's name keeps its value.
      if (text == trim_blanks(column_box_text(current_, state, Index, code))) continue;
      const auto named = std::find(state.names.begin(), state.names.end(), text);
      if (named == state.names.end()) {
        services_.prompt.show_message("The " + std::string(names[code]) +
                                      " column location is not a column of the file");
        return -1;
      }
      // The name's position becomes the column. With names {"X","Y","Z"}, the text "Y" stores 1.
      column_value(current_, Index, code) = static_cast<int32_t>(named - state.names.begin());
      continue;
    }
    const auto value = parse_number(text);
    if (!value && !text.empty()) {
      services_.prompt.show_message("The " + std::string(names[code]) +
                                    " column location is not numeric");
      return -1;
    }
    // Numbers are rounded to the nearest integer, with ties to even: "3.6" stores 4 and "2.5"
    // stores 2. A blank box stores 0.
    column_value(current_, Index, code) = value ? static_cast<int32_t>(std::nearbyint(*value)) : 0;
  }
  return 0;
}

// Both LostFocus handlers leave the field unchanged and return -1 when the entry function refuses
// the text.
int Form_mag3d::Text_UBC_locations_nhead_LostFocus(int Index) {
  return store_entry(first_data_line_entry(Text_UBC_locations_nhead[Index]->text().toStdString()),
                     current_.first_data_line[Index], services_.prompt);
}

int Form_mag3d::Text_UBC_locations_nstep_LostFocus(int Index) {
  return store_entry(read_step_entry(Text_UBC_locations_nstep[Index]->text().toStdString()),
                     current_.read_step[Index], services_.prompt);
}

// Text that is not a number, or that gives the same line, changes nothing.
void Form_mag3d::Text_UBC_locations_name_line_Change(int Index) {
  if (events_suppressed) return;
  const auto value = parse_number(Text_UBC_locations_name_line[Index]->text().toStdString());
  if (!value) return;
  const auto line = static_cast<int32_t>(std::nearbyint(*value));
  if (line == current_.names_line[Index]) return;
  current_.names_line[Index] = line;
  // For a file that is not a table, the names count is reset so the boxes read names again from
  // the new line. A table keeps the names from its view.
  if (column_files[Index].file_kind != 2) {
    column_files[Index].column_name_count = 0;
    Combo_names[Index]->hide();
    display_location_column_definitions(Index);
  }
}

// The dialog's title and filter follow the entry. The topography asks for a grid only while its
// picture frame is shown; otherwise it offers both data and grid files.
void Form_mag3d::Text_data_locations_DblClick(int Index) {
  const char* title = "Select the observed data file";
  const char* filter =
      "Data Files (*.dat;*.xyz;*.stn;*.gdb;*.csv)|*.dat;*.xyz;*.stn;*.gdb;*.csv|All files "
      "(*.*)|*.*";
  if (Index == 1 && !Frame_data_file_image[1]->isHidden()) {
    title = "Select the topo grid file";
    filter = grid_filter;
  } else if (Index == 1) {
    title = "Select the topo data file";
    filter =
        "Data Files (*.dat;*.xyz;*.csv,*.grd;*.ers;*.tif)|*.dat;*.xyz;*.csv;*.grd;*.ers;*.tif;*."
        "tiff|All files (*.*)|*.*";
  } else if (Index >= 2) {
    // Indexed by Index - 2 for entries 2 to 5.
    const char* titles[] = {"Select the observed data grid file",
                            "Select the second data grid file", "Select the third data grid file",
                            "Select the sensor grid file"};
    title = titles[Index - 2];
    filter = grid_filter;
  }
  LineEditTextBox box(Text_data_locations[Index]);
  std::string name = current_.data_files[Index];
  int status = 0;
  {
    const QSignalBlocker blocker(Text_data_locations[Index]);
    // Signals are blocked while the dialog fills the box, so the Change handler does not run on
    // its text.
    choose_file_into_textbox(services_.dialogs, title, filter, name, box, status);
  }
  // A refused file puts the box back to the name of the file held before, and the field is left
  // unchanged.
  if (status == 0 && refuses_data_file(Index, name)) {
    set_box_text(Text_data_locations[Index], file_name_of_path(current_.data_files[Index]));
    return;
  }
  if (status == 0) {
    current_.data_files[Index] = name;
    if (Index == 1) {
      Check_topo_type[0]->setChecked(true);
      Check_topo_type[1]->setChecked(false);
      current_.topo_type = topography_type::data_file;
    }
  }
  // Runs even when the dialog was cancelled, which shows the held file again.
  show_data_file(Index);
}

// Entries 2 to 5, missing files, .gdb databases (letter case aside), topography grids and files
// that look like text all pass.
bool Form_mag3d::refuses_data_file(int Index, const std::string& name) {
  // A column file (observed data, or topography that is no grid) must hold text.
  if (Index > 1 || !file_exists(name) || equal_case_blind(file_extension(name), "GDB") ||
      (Index == 1 && is_readable_grid(name)) || looks_like_text(name))
    return false;
  services_.prompt.show_message(not_text_message(name));
  return true;
}

// Column boxes are shown only for files that are not images; for a text file the names are read
// again.
void Form_mag3d::show_data_file(int Index) {
  display_data_file(Index);
  if (Index <= 1 && column_files[Index].file_kind != 1) {
    if (column_files[Index].file_kind != 2) column_files[Index].column_name_count = 0;
    display_location_column_definitions(Index);
  }
}

// Only emptying the box acts here. It clears the file, and the topography switches to the mesh
// top. A typed name is stored on LostFocus.
void Form_mag3d::Text_data_locations_Change(int Index) {
  if (!Text_data_locations[Index]->text().trimmed().isEmpty()) return;
  current_.data_files[Index].clear();
  display_data_file(Index);
  if (Index == 1) {
    Check_topo_type[1]->setChecked(true);
    Check_topo_type[0]->setChecked(false);
    current_.topo_type = topography_type::mesh_top;
  }
}

// check_file_name_textbox updates the field from the box. A refused new name restores the old one,
// with signals still blocked so that setting the box does not run the Change handler.
int Form_mag3d::Text_data_locations_LostFocus(int Index) {
  LineEditTextBox box(Text_data_locations[Index]);
  const std::string before = current_.data_files[Index];
  {
    const QSignalBlocker blocker(Text_data_locations[Index]);
    check_file_name_textbox(box, current_.data_files[Index]);
    if (current_.data_files[Index] != before &&
        refuses_data_file(Index, current_.data_files[Index])) {
      current_.data_files[Index] = before;
      box.set_text(file_name_of_path(before));
      return -1;
    }
  }
  // A name typed in place of the file shows the new file and its columns, as choosing it does.
  if (!current_.data_files[Index].empty() && current_.data_files[Index] != before)
    show_data_file(Index);
  return 0;
}

}  // namespace ostrel::kestrel::ui

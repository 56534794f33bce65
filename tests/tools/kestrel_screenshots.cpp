// Opens Kestrel's window on a definition file (read through the File menu) and saves a
// picture of each page into the folder: kestrel-parameters.png, kestrel-observed-data.png,
// kestrel-topo-data.png, kestrel-mesh.png and kestrel-create-inversion.png; then the names
// list dropped over a column box (kestrel-column-names.png), the mesh layout
// (kestrel-mesh-layout.png), the Mesh page of a refinement of the definition over a mesh
// of its cell size (kestrel-mesh-refinement.png) and its tiles (kestrel-tiling-layout.png),
// the IGRF, point-transform and working-folder dialogs (kestrel-igrf.png,
// kestrel-point-transform.png, kestrel-working-folder.png), the edit dialog in its list mode
// (kestrel-edit-dialog.png), the Parameters page of the Corvex method
// (kestrel-parameters-corvex.png), the Create Inversion page after a Create
// (kestrel-create-done.png) and the question of a window closed with changes not saved
// (kestrel-close-question.png). The window sizes itself to the screen: run it on a
// 1366 x 768 screen (xvfb-run -s "-screen 0 1366x768x24").
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "common/folders.h"
#include "common/qt/qt_prompt.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "fileio/input_file.h"
#include "kestrel/ui/form_define_point_transform.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/form_utility_define_igrf.h"
#include "kestrel/ui/form_utility_edit_control.h"

namespace {

namespace fs = std::filesystem;
using ostrel::kestrel::ui::Form_mag3d;

void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

bool save(QWidget& widget, const fs::path& folder, const char* name) {
  settle();
  return widget.grab().save(QString::fromStdString((folder / name).string()));
}

// Records every message and question, except that a question asked while `picture` names
// a file is shown as the window shows it, pictured into that file and answered Cancel.
class picturing_prompt final : public ostrel::Prompt {
 public:
  ostrel::RecordingPrompt record;
  fs::path picture;

 protected:
  void do_show_message(std::string_view text, std::string_view title,
                       ostrel::MessageIcon icon) override {
    record.show_message(text, title, icon);
  }
  ostrel::Answer do_ask(std::string_view text, ostrel::Buttons buttons,
                        ostrel::Answer default_answer, std::string_view title,
                        ostrel::MessageIcon icon) override {
    if (picture.empty()) return record.ask(text, buttons, default_answer, title, icon);
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      timer->stop();
      timer->deleteLater();
      settle();
      box->grab().save(QString::fromStdString(picture.string()));
      box->button(QMessageBox::Cancel)->click();
    });
    timer->start(20);
    ostrel::QtPrompt shown;
    const ostrel::Answer answer = shown.ask(text, buttons, default_answer, title, icon);
    picture.clear();
    return answer;
  }
  std::optional<std::string> do_input_text(std::string_view text, std::string_view title,
                                           std::string_view default_text) override {
    return record.input_text(text, title, default_text);
  }
};

void replace(std::string& text, std::string_view from, std::string_view to) {
  if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

// Moves the pointer of the layout to a map point and presses there.
void point_at(Form_mag3d& form, double x, double y) {
  const auto& v = form.layout_view;
  form.Picture_tiling_layout_MouseMove((x - v.west) * v.scale + v.left,
                                       (v.north - y) * v.scale + v.top);
  form.Picture_tiling_layout_MouseDown();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kestrel_screenshots DEFINITION FOLDER\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  application.setApplicationName("Kestrel");
  const std::filesystem::path folder = std::filesystem::absolute(argv[2]);
  const std::string definition = std::filesystem::absolute(argv[1]).string();
  picturing_prompt prompt;
  ostrel::RecordingFileDialogs dialogs;
  const auto store = ostrel::SettingsStore::in_file(folder / "~screenshot-settings.ini");
  ostrel::kestrel::ui::Form_mag3d form({prompt, dialogs, store});
  form.Form_Load("kestrel_screenshots");
  form.show();
  dialogs.queue_choice(definition);
  form.menu_read_file[0]->trigger();
  const char* names[] = {"parameters", "observed-data", "topo-data", "mesh", "create-inversion"};
  for (int page = 0; page < 5; ++page) {
    form.Tab_inversion->setCurrentIndex(page);
    settle();
    const auto file = folder / ("kestrel-" + std::string(names[page]) + ".png");
    if (!form.grab().save(QString::fromStdString(file.string()))) return 1;
  }
  // The names list over the x column box.
  form.Tab_inversion->setCurrentIndex(1);
  settle();
  QTest::mouseClick(form.Text_UBC_locations_xpos[0], Qt::LeftButton);
  form.Combo_names[0]->showPopup();
  settle();
  {
    // The dropped list is a window of its own: drawn onto the window's picture.
    QPixmap shot = form.grab();
    QWidget* popup = form.Combo_names[0]->view()->window();
    QPainter painter(&shot);
    painter.drawPixmap(form.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    painter.end();
    if (!shot.save(QString::fromStdString((folder / "kestrel-column-names.png").string())))
      return 1;
  }
  form.Combo_names[0]->hidePopup();
  form.Combo_names[0]->hide();

  // The mesh layout with the pointer over the mesh.
  form.Tab_inversion->setCurrentIndex(3);
  form.Command_view_tiling->click();
  point_at(form, form.current_.range_min[0] + 210, form.current_.range_min[1] + 330);
  if (!save(form, folder, "kestrel-mesh-layout.png")) return 1;
  form.Command_done_tiling_layout->click();

  // The dialogs.
  form.run_modal = [&](QDialog& dialog) {
    dialog.show();
    if (auto* igrf = dynamic_cast<ostrel::kestrel::ui::Form_utility_define_IGRF*>(&dialog)) {
      igrf->Text_IGRF_date->setText("15/7/2010");
      igrf->Text_IGRF_latitude->setText("30 30 0 S");
      igrf->Text_IGRF_longitude->setText("150 15 0 E");
      igrf->Text_IGRF_elevation->setText("100");
      igrf->Command_calculate_IGRF->click();
      save(dialog, folder, "kestrel-igrf.png");
    } else if (auto* transform =
                   dynamic_cast<ostrel::kestrel::ui::Form_define_point_transform*>(&dialog)) {
      auto& control = *transform->Zarn24_PointTransform;
      control.Check_transform_defined->setChecked(true);
      control.Text_rotation->setText("12.5");
      control.Text_x_target_origin->setText("500000");
      control.Text_y_target_origin->setText("7000000");
      save(dialog, folder, "kestrel-point-transform.png");
    } else {
      save(dialog, folder, "kestrel-working-folder.png");
    }
    dialog.close();
  };
  form.Command_calculate_IGRF->click();
  form.Command_define_coordinate_transform->click();
  form.menu_working_directory->trigger();
  {
    ostrel::kestrel::edit_dialog_state options;
    options.edit_caption = "Mesh file options";
    options.edit_item_count = 3;
    options.items = {{3, 1, "", "Read the topography block", "", 0, 0, false},
                     {3, 0, "", "Drape the mesh on the topography", "", 0, 0, false},
                     {1, 0, "0", "Padding cells to drop", "", 0, 0, false}};
    ostrel::kestrel::ui::Form_utility_edit_control edit(options, prompt.record);
    edit.show();
    if (!save(edit, folder, "kestrel-edit-dialog.png")) return 1;
  }

  // A refinement: the definition over a mesh of its cells, with small tiles.
  // The scratch folder is the working folder meanwhile: the Creates save "inversion.inp"
  // there.
  const fs::path work = folder / "~screenshot-refinement";
  fs::create_directories(work);
  const std::string started_in = ostrel::current_folder();
  ostrel::change_to_folder(work.string());
  std::string refined = ostrel::read_regular_file(definition);
  replace(refined, "Refinement Mode: 0", "Refinement Mode: 1");
  replace(refined, "X tile size: 128", "X tile size: 24");
  replace(refined, "Y tile size: 128", "Y tile size: 24");
  replace(refined, "Tile overlap: 20", "Tile overlap: 4");
  replace(refined, "Tile X/Y blend: 10", "Tile X/Y blend: 2");
  replace(refined, "Tile Z blend: 5", "Tile Z blend: 2");
  replace(refined, "Tile use reference: 1", "Tile use reference: 0");
  {
    std::FILE* out = std::fopen((work / "refined.inp").string().c_str(), "wb");
    std::FILE* mesh = std::fopen((work / "existing.msh").string().c_str(), "wb");
    if (out == nullptr || mesh == nullptr) return 1;
    std::fwrite(refined.data(), 1, refined.size(), out);
    std::fputs("28 28 12\r\n499700 6999700 0\r\n28*50\r\n28*50\r\n12*50\r\n", mesh);
    std::fclose(out);
    std::fclose(mesh);
  }
  for (const char* name : {"ridge_mag.csv", "ridge_topo.csv"})
    fs::copy_file(fs::path(definition).parent_path() / name, work / name,
                  fs::copy_options::overwrite_existing);
  dialogs.queue_choice((work / "existing.msh").string());
  form.menu_read_inversion_mesh->trigger();
  dialogs.queue_choice((work / "refined.inp").string());
  form.menu_read_file[0]->trigger();
  form.Tab_inversion->setCurrentIndex(3);
  form.Command_update[3]->click();
  if (!save(form, folder, "kestrel-mesh-refinement.png")) return 1;
  form.Tab_inversion->setCurrentIndex(4);
  form.set_dir1_path(work.string());
  form.Text_directory_name->setText("tiles");
  form.Command_create_inversion[0]->click();
  point_at(form, 500620, 7000640);
  form.Check_do_tile->click();
  point_at(form, 500120, 7000140);
  if (!save(form, folder, "kestrel-tiling-layout.png")) return 1;
  form.Command_cancel_tile->click();

  // The Parameters page of the Corvex method with tensor data, which offers every list.
  form.Tab_inversion->setCurrentIndex(0);
  form.Combo_inversion_method->setCurrentIndex(6);
  form.Combo_data_type[0]->setCurrentIndex(form.Combo_data_type[0]->findData(20));
  if (!save(form, folder, "kestrel-parameters-corvex.png")) return 1;

  // The example created, with the counts of its data in the progress box.
  form.menu_define_inversion_mode[0]->trigger();
  dialogs.queue_choice(definition);
  form.menu_read_file[0]->trigger();
  form.Tab_inversion->setCurrentIndex(4);
  form.set_dir1_path(work.string());
  form.Text_directory_name->setText("ridge");
  form.Command_create_inversion[0]->click();
  const bool created = save(form, folder, "kestrel-create-done.png");
  ostrel::change_to_folder(started_in);
  fs::remove_all(work);
  if (!created) return 1;

  // A change not saved, and the question the window asks when it is closed.
  form.Tab_inversion->setCurrentIndex(0);
  form.Text_inversion_par->setText("3");
  prompt.picture = folder / "kestrel-close-question.png";
  form.close();

  for (const char* name : {"~screenshot-settings.ini", "~screenshot-settings.ini.lock"})
    std::filesystem::remove(folder / name);
  for (const auto& text : prompt.record.texts()) std::printf("%s\n", text.c_str());
  return 0;
}

// Start-up and shutdown of the main window.
#include <QApplication>
#include <filesystem>

#include "common/folders.h"
#include "common/path_text.h"
#include "common/program_folders.h"
#include "common/text_helpers.h"
#include "kestrel/coords/coordinate_lists.h"
#include "kestrel/coords/numlib_datum.h"
#include "kestrel/ui/form_mag3d.h"
#include "numlib/library_version.h"

namespace ostrel::kestrel::ui {

void Form_mag3d::Form_Load(std::string_view program_name) {
  const bool full = upper_case(file_base_name(program_name)).find("KESTREL") != std::string::npos;
  if (full) {
    std::int32_t first = 0, second = 0, third = 0;
    numlib::ZARN_DLL_VERSION(first, second, third);
    if (const std::string warning = library_version_warning(first, second, third); !warning.empty())
      services_.prompt.show_message(warning, {}, MessageIcon::critical);
    // The numeric and image libraries are linked in: nothing is loaded at run time.
    set_program_folders();
    // The components exist with the window; the coordinate lists are loaded now and kept.
    coordinates = {};
    load_coordinate_lists(
        {services_.store, services_.prompt, coordinate_server, numlib_define_datum()}, coordinates);
    reset_mesh_and_model(existing_mesh, existing_model);
    // The Geosoft environment is not present on this system: no grid projection names.
    QApplication::processEvents();
    const std::string folder = services_.store.get("Kestrel", "CWD");
    if (folder != kNoValue) change_to_folder(folder);
    working_folder = current_folder();
    recent_files = read_recent_files(services_.store);
    display_MRU_list();
  }
  initialise_inversion_form();
  set_dir1_path(current_folder());
  remember_saved_state();
}

void Form_mag3d::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  std::error_code error;
  for (const std::string& name : temporary_image_files)
    if (file_name_of_path(name).starts_with('~')) std::filesystem::remove(name, error);
  temporary_image_files.clear();
  try {
    services_.store.save("Kestrel", "CWD", current_folder());
  } catch (const std::exception&) {
    // A store that cannot be written loses the folder, nothing more.
  }
}

}  // namespace ostrel::kestrel::ui

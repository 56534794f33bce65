/*
 * Reads an existing inversion's mesh and model, either from a given path or through the two File
 * menu commands. Reading a mesh resets the mesh and model state, stores the path and leaves
 * reporting to the mesh reader. Reading a model first refuses unless a mesh path is kept, its file
 * exists and a mesh is loaded, and then resets only the model state. The mesh command clears the
 * model command's enabled flag and sets it again only after a mesh is read.
 */
#include "kestrel/refinement/existing_inversion.h"

#include <filesystem>

#include "common/folders.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "kestrel/files/existing_model_reader.h"

namespace ostrel::kestrel {
namespace {

// Label and pattern pairs separated by '|', with several patterns joined by ';'.
constexpr std::string_view mesh_filter =
    "UBC mesh Files|*.mesh;*.msh;*.dat;mesh|RES3DINV Inversion Files|*.inv|GoCad voxet "
    "files|*.vo|VTK grid files|*.vtk|All files (*.*)|*.*";
constexpr std::string_view model_filter =
    "UBC model Files|*.sus;*.mod;*.kap;*.den;*.rho;*.con;*.res;*.chg;*.eta;*.sns|All files "
    "(*.*)|*.*";

bool is_blank(std::string_view text) { return trim_blanks(text).empty(); }

// A path native_path cannot convert, or any filesystem error, counts as absent.
bool file_exists(const std::string& path) {
  const auto native = native_path(path);
  std::error_code ignored;
  return native && std::filesystem::is_regular_file(*native, ignored);
}

// The refusals of the model command.
int refuse_model(const inversion_mesh& mesh, Prompt& prompt) {
  if (is_blank(mesh.mesh_path)) {
    prompt.show_message("No mesh file has been specified");
    return -1;
  }
  if (!file_exists(mesh.mesh_path)) {
    prompt.show_message("The specified mesh file does not exist");
    return -1;
  }
  // A path whose file exists but whose mesh was never loaded gets the same message as a blank
  // path.
  if (!mesh.mesh_loaded) {
    prompt.show_message("No mesh file has been specified");
    return -1;
  }
  return 0;
}

}  // namespace

int read_existing_mesh(const std::string& path, inversion_mesh& mesh, inversion_model& model,
                       Prompt& prompt, const mesh_options_dialog& ask_options) {
  reset_mesh_state(mesh, model);
  mesh.mesh_path = path;
  reset_mesh_state(mesh, model);
  read_mesh_file(mesh, model, prompt, ask_options);
  return mesh.mesh_loaded ? 0 : -1;
}

int read_existing_model(const std::string& path, inversion_mesh& mesh, inversion_model& model,
                        Progress& progress, Prompt& prompt) {
  if (refuse_model(mesh, prompt) != 0) return -1;
  // The model state is reset only after the refusals, so a refused call keeps the model already
  // read.
  reset_model_state(model);
  model.model_path = path;
  if (read_inversion_model(mesh, model, progress, prompt) != 0) return -1;
  return model.model_loaded ? 0 : -1;
}

int menu_read_inversion_mesh_Click(existing_inversion_menus& menus) {
  // A blank path becomes empty; only then does the dialog start in the model file's folder.
  std::string chosen = is_blank(menus.mesh.mesh_path) ? std::string() : menus.mesh.mesh_path;
  const std::string start_folder =
      chosen.empty() ? folder_of_path(menus.model.model_path) : std::string();
  int status = 0;
  choose_open_file(
      menus.dialogs, chosen, mesh_filter, "Select the mesh definition file", status,
      start_folder.empty() ? std::nullopt : std::optional<std::string_view>(start_folder));
  // A cancel returns -1 before any state is touched.
  if (status != 0) return -1;
  // The model command stays disabled if the read below fails.
  reset_mesh_state(menus.mesh, menus.model);
  menus.read_model_enabled = false;
  menus.mesh.mesh_path = chosen;
  if (read_existing_mesh(chosen, menus.mesh, menus.model, menus.prompt, menus.ask_options) != 0)
    return -1;
  // enter_refinement_mode may be empty and is then skipped.
  if (menus.enter_refinement_mode) menus.enter_refinement_mode();
  menus.read_model_enabled = true;
  menus.prompt.show_message("The mesh file has been loaded and refinement mode is enabled");
  return 0;
}

int menu_read_inversion_model_Click(existing_inversion_menus& menus) {
  if (refuse_model(menus.mesh, menus.prompt) != 0) return -1;
  // The model is reset before the dialog opens, so a cancel still leaves it reset.
  reset_model_state(menus.model);
  std::string chosen = is_blank(menus.model.model_path) ? std::string() : menus.model.model_path;
  const std::string start_folder =
      chosen.empty() ? folder_of_path(menus.mesh.mesh_path) : std::string();
  int status = 0;
  choose_open_file(
      menus.dialogs, chosen, model_filter, "Select the UBC model file", status,
      start_folder.empty() ? std::nullopt : std::optional<std::string_view>(start_folder));
  if (status != 0) return -1;
  menus.model.model_path = chosen;
  const int read = read_inversion_model(menus.mesh, menus.model, menus.progress, menus.prompt);
  return read == 0 && menus.model.model_loaded ? 0 : -1;
}

}  // namespace ostrel::kestrel

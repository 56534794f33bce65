#include "kestrel/inversion/create_command.h"

#include <filesystem>
#include <system_error>

#include "common/error_message.h"
#include "common/folders.h"
#include "common/number_format.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "failure/failure.h"
#include "fileio/file_error.h"
#include "fileio/run_files.h"
#include "kestrel/definition/definition_file_writer.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"
#include "kestrel/inversion/folder_data_settings.h"
#include "kestrel/inversion/folder_road.h"
#include "kestrel/inversion/model_copies.h"
#include "kestrel/inversion/model_sizes.h"
#include "kestrel/inversion/variation_stations.h"
#include "kestrel/mesh/mesh_construction.h"
#include "kestrel/mesh/mesh_memory.h"

namespace ostrel::kestrel {
namespace {

bool ends_with_separator(std::string_view path) {
  return !path.empty() && is_path_separator(path.back());
}

// Returns true when the name is one of the method's own programs, whose input file the
// definition saved under the folder's name would replace.
bool name_conflicts(inversion_method method, std::string_view name) {
  const std::string upper = upper_case(trim_blanks(name));
  const family_programs& programs = traits_of(method).programs();
  return upper == upper_case(programs.program) || upper == upper_case(programs.sensitivity_program);
}

// Refuses the command with its sentence, shown where the command ends.
[[noreturn]] void refuse(std::string_view sentence) { throw OwnMessage(std::string(sentence)); }

// Refuses a path that a batch line cannot carry safely: a blank with the sentence of its own,
// the other characters a batch line would split at or read as operators named after it.
void refuse_unsafe_batch_name(std::string_view path, std::string_view what) {
  if (path.find(' ') != std::string_view::npos)
    refuse(std::string(what) + " cannot contain blank characters");
  if (!is_batch_safe_name(path))
    refuse(std::string(what) + " cannot contain blank characters or any of & | < > ^ % \"");
}

std::string_view without_end_separator(std::string_view folder) {
  while (folder.size() > 1 && is_path_separator(folder.back())) folder.remove_suffix(1);
  return folder;
}

// An update writes the tiles' inputs and batch files, which name cells of the new mesh and of
// each tile's window, but keeps the meshes, models, data and topography that the folder
// holds: refuses one whose mesh or tiles are not the folder's, naming the first difference.
void refuse_other_tiles(create_command& c, const std::filesystem::path& native_folder,
                        std::string_view folder) {
  const std::vector<std::string> differences = folder_tile_differences(c, native_folder);
  if (differences.empty()) return;
  std::string sentence = "The tiles in " + std::string(without_end_separator(folder)) +
                         " are not those of this layout: " + differences.front();
  if (const std::size_t more = differences.size() - 1; more > 0)
    sentence += " (and " + integer_text(static_cast<long long>(more)) +
                (more == 1 ? " more difference)" : " more differences)");
  refuse(sentence +
         ". Update Parameters writes no meshes, models or data; use Create Inversion to write "
         "the tiles anew");
}

// "Update Parameters" and a variation write inputs that name the mesh of the folder they
// write into or build on (and the sensitivity matrix and data made on it), beside a
// weighting file for the definition's mesh: refuses a definition of another mesh, and a
// folder without a mesh that can be read, naming both.
void refuse_other_mesh(create_command& c, std::string_view folder, int Index) {
  const auto native = native_path(folder);
  if (!native) throw Failure("the folder " + std::string(folder) + " cannot be reached");
  const std::string difference = folder_mesh_difference(c, *native / "mesh");
  if (difference.empty()) return;
  const std::string shown(without_end_separator(folder));
  if (Index == update_button)
    refuse("The folder " + shown + " does not hold the mesh of this definition: " + difference +
           ". Update Parameters writes no mesh, model or data; use Create Inversion to write "
           "them for this mesh");
  const std::string lead = "The inversion " + shown + " that the variation builds on";
  refuse(lead + " does not hold the mesh of this definition: " + difference +
         ". A variation takes that inversion's mesh and sensitivity matrix; create an inversion "
         "for this mesh instead");
}

// "Update Parameters" and a variation without "Update Data Files" keep the observation and
// topography files of the folder they write into or build on, made under the data settings
// of the definition saved there: refuses a definition whose data settings differ, naming the
// first setting with both lines.
void refuse_other_data(create_command& c, std::string_view folder, int Index) {
  const auto native = native_path(folder);
  if (!native) throw Failure("the folder " + std::string(folder) + " cannot be reached");
  const std::string shown(without_end_separator(folder));
  const std::string saved = file_name_of_path(shown) + ".inp";
  const std::string difference = data_settings_difference(
      *native / saved, inversion_definition_text(c.design.current, c.services.transformer));
  if (difference.empty()) return;
  if (Index == update_button)
    refuse("The data files in " + shown + " were made under other data settings: " + difference +
           ". Update Parameters writes no data; use Create Inversion to write them "
           "under these settings");
  refuse("The data files of the inversion " + shown +
         " that the variation builds on were made under other data settings: " + difference +
         ". A variation without Update Data Files takes that inversion's data; choose Update "
         "Data Files to write them under these settings");
}

int prepare(create_command& c, const definition_box_texts& boxes, std::string_view chosen_folder,
            std::string_view name, int Index, bool update_data_files, prepared_create& prepared) {
  mesh_design& design = c.design;
  inversion_definition& d = design.current;
  Prompt& prompt = design.prompt;

  if (trim_blanks(chosen_folder).empty()) refuse("No file location has been selected");
  if (trim_blanks(name).empty()) refuse("No output directory name has been specified");
  if (!is_single_folder_name(name)) refuse(kNameLeavesFolder);
  if (name_conflicts(d.inversion_method, name))
    refuse("The output directory name conflicts with the output file names");
  const std::string folder = inversion_folder_path(chosen_folder, name);

  const bool refinement = d.refinement_mode == refinement_mode::refined;
  const inversion_mesh& existing = design.existing;
  if (refinement && d.tile_use_reference == 1 && !existing.mesh_path.empty()) {
    if (equal_case_blind(absolute_path_text(folder),
                         absolute_path_text(folder_of_path(existing.mesh_path))))
      refuse("The refinement directory must be different from the original inversion directory");
    // The tiles' batch lines carry both paths.
    refuse_unsafe_batch_name(existing.mesh_path, "The original mesh path/file name");
    refuse_unsafe_batch_name(c.existing_model.model_path, "The original model path/file name");
  }
  if (refinement && d.inversion_method == inversion_method::corvex) {
    if (Index == variation_button)
      refuse("The inversion variation option is not available for refined inversions");
    if (d.tile_coarse_model == 0) d.tile_coarse_model = 1;
    if (d.use_expanded_mesh == 1) d.use_expanded_mesh = 0;
  }
  if (c.services.transformer) c.services.transformer->set(d.point_transform);

  c.progress.add_line("Checking inversion definitions");
  if (check_inversion_definitions(boxes, d, c.checked, prompt,
                                  with_mesh_design(c.services, design)) != 0)
    return -1;
  std::vector<int32_t>& flags = design.state.tiling.skip_flags;
  if (!c.skip_tiles.empty() && c.skip_tiles.size() == flags.size())
    for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = c.skip_tiles[i] ? 1 : 0;
  if (Index == variation_button && c.checked.rock_model_used && d.rock_properties_application != 1)
    refuse("The inversion variation option is not available for Rock Property inversions");
  // The buttons are in the order of the output modes.
  const output_mode mode = Index == variation_button && update_data_files
                               ? output_mode::variation_with_data
                               : static_cast<output_mode>(Index);
  if (const auto refusal = model_copy_refusal(d, c.checked, mode)) refuse(*refusal);
  const new_mesh& mesh = design.state.mesh;
  if (const auto refusal = model_size_refusal(d, c.checked, mesh.nx, mesh.ny, mesh.nz))
    refuse(*refusal);

  // A run that fails or is stopped from here on leaves every folder as it found it: the
  // files it replaced are put back (the definition of the current folder too, so that it
  // stays the one of the run that wrote the folder), the files and folders it made are
  // removed. One run at a time writes the folder: another one is waited for (headless) or
  // refused (the window).
  const auto native_folder = native_path(folder);
  if (!native_folder) throw Failure("the folder " + folder + " cannot be reached");
  if (c.record != nullptr)
    prepared.caller_record = c.record;
  else
    prepared.files = std::make_unique<RunFiles>();
  const bool made = !folder_exists(folder);
  const std::string working_folder = current_folder();
  const auto say_waiting = [&] { c.progress.add_line(waiting_for_folder_message(folder)); };
  if (!RunFiles::hold_folder(*native_folder, c.wait_for_folder ? std::function<void()>(say_waiting)
                                                               : std::function<void()>())) {
    prepared.files.reset();
    refuse(folder_in_use_message(folder));
  }
  // A run waited for that failed may have removed the working folder it had made for itself,
  // which the hold has made anew: this run goes on in the folder of that name.
  if (current_folder() != working_folder) change_to_folder(working_folder);
  if (refinement && Index == update_button) refuse_other_tiles(c, *native_folder, folder);
  if (!refinement && Index == update_button) refuse_other_mesh(c, folder, Index);
  if (!refinement && Index == variation_button)
    refuse_other_mesh(c, trim_blanks(chosen_folder), Index);
  if (Index == update_button) refuse_other_data(c, folder, Index);
  if (mode == output_mode::variation) refuse_other_data(c, trim_blanks(chosen_folder), Index);
  if (made) c.progress.add_line("Creating inversion directory");
  c.progress.add_line("Saving the inversion definitions");
  // Replaced whole: a save that fails leaves the older definition as it was.
  if (save_inversion_parameters("inversion.inp", d, prompt, c.services.transformer) != 0) return -1;
  const std::string own_copy = std::string(trim_blanks(name)) + ".inp";
  if (save_inversion_parameters(*native_folder / own_copy, d, prompt, c.services.transformer) != 0)
    return -1;

  prepared.folder = *native_folder;
  prepared.mode = mode;
  return 0;
}

// A variation that writes its data anew inverts them with its parent's matrix: refuses data
// of other stations or another field than that matrix was made for, naming both files.
void refuse_other_stations(const create_command& c, std::filesystem::path folder) {
  const inversion_definition& d = c.design.current;
  if (traits_of(d.inversion_method).layout == input_layout::corvex) return;
  if (!folder.has_filename()) folder = folder.parent_path();
  const std::filesystem::path parent = folder.parent_path();
  const std::string name(observation_file_name(d));
  // Without its observation file the parent names no stations to compare.
  std::error_code unknown;
  if (!std::filesystem::exists(parent / name, unknown)) return;
  const std::string difference = station_difference(parent / name, folder / name);
  if (difference.empty()) return;
  refuse("The data of the variation are not those of the sensitivity matrix of the inversion " +
         parent.string() + " that it builds on: " + difference +
         ". A variation keeps that inversion's stations and field; create an inversion for "
         "these data instead");
}

int write_folder(create_command& c, prepared_create& prepared) {
  // The files are kept before the run says it is complete.
  return write_inversion_folder(c, prepared.folder, prepared.mode, [&c, &prepared] {
    if (prepared.mode == output_mode::variation_with_data)
      refuse_other_stations(c, prepared.folder);
    if (prepared.files) prepared.files->keep();
    if (prepared.caller_record) prepared.caller_record->keep();
  });
}

// Runs a part of the command; a failure ends it, shown once: a refusal as its sentence, an
// error from below with the command's message.
template <class Part>
int guarded(create_command& c, const Part& part) {
  try {
    return part();
  } catch (const std::bad_alloc&) {
    const new_mesh& mesh = c.design.state.mesh;
    show_error(c.design.prompt, "creating the inversion",
               mesh_memory_failure(mesh.nx, mesh.ny, mesh.nz));
  } catch (const std::exception& failure) {
    show_failure(c.design.prompt, "creating the inversion", failure);
  }
  return -1;
}

}  // namespace

std::string waiting_for_folder_message(std::string_view folder) {
  return "Waiting for the other run that writes the folder " +
         std::string(without_end_separator(folder)) + " to end";
}

std::string folder_in_use_message(std::string_view folder) {
  return "The folder " + std::string(without_end_separator(folder)) +
         " is being written by another run; create the inversion once that run has ended";
}

check_services with_mesh_design(check_services services, mesh_design& design) {
  services.unload_mesh_from_form = [&design] { return unload_mesh_from_form(design, -1, 0); };
  services.determine_inversion_mesh = [&design] { return determine_inversion_mesh(design); };
  services.existing_mesh =
      design.current.refinement_mode == refinement_mode::refined ? &design.existing : nullptr;
  return services;
}

bool is_single_folder_name(std::string_view name) {
  name = trim_blanks(name);
  return name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

std::string inversion_folder_path(std::string_view chosen_folder, std::string_view name) {
  std::string folder(trim_blanks(chosen_folder));
  const char separator = !folder.empty() && folder[0] == '/' ? '/' : '\\';
  if (!ends_with_separator(folder)) folder += separator;
  folder += trim_blanks(name);
  if (!ends_with_separator(folder)) folder += separator;
  return folder;
}

int prepare_create_command(create_command& command, const definition_box_texts& boxes,
                           std::string_view chosen_folder, std::string_view name, int Index,
                           bool update_data_files, prepared_create& prepared) {
  return guarded(command, [&] {
    return prepare(command, boxes, chosen_folder, name, Index, update_data_files, prepared);
  });
}

int write_prepared_folder(create_command& command, prepared_create& prepared) {
  return guarded(command, [&] { return write_folder(command, prepared); });
}

int Command_create_inversion_Click(create_command& command, const definition_box_texts& boxes,
                                   std::string_view chosen_folder, std::string_view name, int Index,
                                   bool update_data_files) {
  prepared_create prepared;
  if (prepare_create_command(command, boxes, chosen_folder, name, Index, update_data_files,
                             prepared) != 0)
    return -1;
  return write_prepared_folder(command, prepared);
}

}  // namespace ostrel::kestrel

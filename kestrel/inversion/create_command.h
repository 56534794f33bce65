// The command that turns the current definition into an inversion folder: the folder
// and name are checked, the definition is checked, the folder made, the definition saved
// into the current folder ("inversion.inp") and into the inversion folder, and the
// folder written. "Create Inversion", "Update Parameters" and "Generate Variation" differ
// only in what they write.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_dialogs.h"
#include "common/progress.h"
#include "common/prompt.h"
#include "fileio/run_files.h"
#include "kestrel/files/inversion_model.h"
#include "kestrel/inversion/definition_checks.h"
#include "kestrel/mesh/mesh_design.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

class GeosoftSession;

// The buttons of the command.
inline constexpr int create_button = 0, update_button = 1, variation_button = 2;

// What the command works on: the mesh design (the current definition, the existing mesh,
// the Mesh tab boxes, the new mesh and the prompt), the existing model, the progress box,
// and what the checks and the road of the folder need of the rest of Kestrel. The checks'
// mesh services are bound to the mesh design by the command itself (with_mesh_design).
struct create_command {
  mesh_design& design;
  // The existing model of refinement mode, interpolated onto the new mesh.
  inversion_model& existing_model;
  Progress& progress;
  check_services services;  // its transformer also serves the reading of the data
  checked_values checked;
  // The Geosoft session that data and topography databases are read through; none: a
  // session of this system's backend, where no database opens.
  GeosoftSession* session = nullptr;
  // Locates the coarse model's sensitivity file of refinement mode; none answers as a
  // cancel.
  FileDialogs* dialogs = nullptr;
  // Tests: a step of their own, run as the observed data are about to be read.
  std::function<void()> before_reading_data = {};
  // The tiles marked to be skipped in the tiling layout, tile (ix, jy) at
  // [(jy - 1) x number of x tiles + ix - 1]: they replace the skip flags of the tiles that
  // the checks build anew, when the counts agree.
  std::vector<bool> skip_tiles = {};
  // When another run writes the inversion folder: wait for it to end (a run without a
  // window), or refuse at once (the window).
  bool wait_for_folder = false;
  // The record of the run that the caller began before the command (fileio/run_files.h),
  // holding the folders it made for the run, taken in place of one of the command's own.
  RunFiles* record = nullptr;
};

// What a run stopped by a signal prints before "the run was stopped by SIGTERM" (the
// signal's name): the head of the message of any failed run.
inline constexpr const char* run_stopped_lead =
    "An error occurred while generating the inversion files: ";

// The sentence that refuses a directory name that would leave the chosen folder.
inline constexpr std::string_view kNameLeavesFolder =
    "The output directory name must be one folder name: no \"\\\" or \"/\", and not \".\" or "
    "\"..\"";

// The line of a run that waits for another run writing its folder, and the message of one
// that refuses to.
std::string waiting_for_folder_message(std::string_view folder);
std::string folder_in_use_message(std::string_view folder);

// Returns the services with the mesh design's own steps bound, as every run of the checks
// on a whole definition takes them: the Mesh tab's boxes of every axis taken, the new mesh
// built, and in refinement mode the existing mesh.
check_services with_mesh_design(check_services services, mesh_design& design);

// Returns true when the trimmed name names one folder inside the chosen one: not "." or
// "..", and without "\" or "/" (nor a NUL, which no path can hold).
bool is_single_folder_name(std::string_view name);

// Returns the inversion folder: the chosen folder and the name, each trimmed and ended
// with a separator ("\\" or "/", as the chosen folder uses).
std::string inversion_folder_path(std::string_view chosen_folder, std::string_view name);

// The folder a command is to write once its checks have passed, and how.
struct prepared_create {
  std::filesystem::path folder;  // the inversion folder, made and holding the definition
  output_mode mode = output_mode::create;
  // What the command writes, from the making of the folder on (fileio/run_files.h), the
  // folder held meanwhile: undone when the command fails or is stopped (or dropped before
  // it writes, unless kept), kept once the folder is written.
  std::unique_ptr<RunFiles> files;
  // The caller's record (create_command::record) when it began one: the command keeps it
  // once the folder is written, and leaves its undo to the caller.
  RunFiles* caller_record = nullptr;
};

// The command up to the writing of the folder, for the button (0 "Create Inversion", 1
// "Update Parameters", 2 "Generate Variation"; update_data_files is the "Update Data Files"
// box) on the folder chosen and the name typed: the folder and name checked, the definition
// checked (which builds the new mesh and its tiles), the folder made and the definition
// saved. Returns 0 with `prepared` filled; -1 after one message (nothing written when a
// check failed): a refusal of the folder, name or mode is a failure shown here once it
// ends the command, a check or the saving of the definition shows its own.
int prepare_create_command(create_command& command, const definition_box_texts& boxes,
                           std::string_view chosen_folder, std::string_view name, int Index,
                           bool update_data_files, prepared_create& prepared);

// Writes the prepared folder from the checked definition and the new mesh with its tiles
// as they stand. Returns 0 after "Output complete"; -1 after the failure's message.
int write_prepared_folder(create_command& command, prepared_create& prepared);

// Runs the whole command: prepare_create_command, then write_prepared_folder (the tiles of
// refinement mode as laid out, with `skip_tiles` of the command). Returns 0 when the folder
// was written; -1 after one message when a check failed (nothing written then) or the
// writer failed.
int Command_create_inversion_Click(create_command& command, const definition_box_texts& boxes,
                                   std::string_view chosen_folder, std::string_view name, int Index,
                                   bool update_data_files = false);

}  // namespace ostrel::kestrel

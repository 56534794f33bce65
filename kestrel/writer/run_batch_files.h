// The batch files of an inversion folder outside refinement mode: "run_inversion.bat",
// the method's sensitivity and inversion run files, "run_magerror.bat" with the misfit
// step, and for the Corvex method the two files of the cluster run. A variation run gets
// only its inversion run file and "run_magerror.bat".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrel/writer/generated_file.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// The line of "run_pelorus_cluster.bat" that starts the task server unless it runs.
inline constexpr std::string_view start_task_server_line =
    R"(tasklist | findstr " Skua.exe" || START "" "Skua.exe")";

// Returns the misfit line of the method: Plover (or Chisel for Corvex) on the observed
// and predicted data, with "..\" before the files of the parent folder in a variation run.
std::string error_line(const inversion_run& run);

// Returns the batch files of the run in the order they are written.
std::vector<generated_file> run_batch_files(const inversion_run& run);

}  // namespace ostrel::kestrel

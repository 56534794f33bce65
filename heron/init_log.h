// The log of the outside cluster initialisation: the observed data, the mesh, the data
// components and the cluster data file that the run works on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "heron/cluster_records.h"

namespace ostrel::heron {

struct InitLogResult {
  std::string message;               // empty when the log was read without a failure
  bool too_many_components = false;  // more than 6 components: a failure of the set-up
};

// Reads the log's lines into the values (ndata, nx, ny and nz start at 0; the cluster data
// file keeps an earlier name when the log names none). The data file named must exist in
// the inversion folder.
InitLogResult read_init_log(const std::vector<std::string>& lines,
                            const std::filesystem::path& inversion_folder, RunValues& values);

}  // namespace ostrel::heron

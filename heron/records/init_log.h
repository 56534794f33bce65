// The log of the outside cluster initialisation: the observed data, the mesh, the data
// components and the cluster data file that the run works on.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "heron/run/cluster_records.h"
#include "heron/setup/message.h"

namespace ostrel::heron {

// The set-up's message when the initialisation made no usable cluster data file (no name
// in its log, or no data in it).
inline constexpr std::string_view kDataFileNotGenerated =
    "The Pelorus cluster cluster data file was not generated correctly";

// Reads the log's lines into the values (ndata, nx, ny and nz start at 0; the cluster data
// file keeps an earlier name when the log names none). The data file named must exist in
// the inversion folder. Throws SetupMessage with the message the set-up ends with when the
// log reports an error or a value it holds is not right, and Failure for more than 6 data
// components, which fails the set-up.
void read_init_log(const std::vector<std::string>& lines,
                   const std::filesystem::path& inversion_folder, RunValues& values);

// Returns the cluster data file that the log's first "Cluster File" line names, empty when
// it names none.
std::string data_file_of_init_log(const std::vector<std::string>& lines);

}  // namespace ostrel::heron

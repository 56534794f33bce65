// A matrix is complete only when it agrees with its assembly file. Each line of the file
// records one task's part, added in task order: the task's range follows the range of the
// task before it, and each component's size is the size of that component's matrix file
// once the part is in it, so that every part makes the file grow and the last line gives
// the size the file must have.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "heron/records/assembly_file.h"

namespace ostrel::heron {

// Returns why lines 1 to `last` of the table do not record tasks 1 to `last` added once
// each, in order from the first datum, empty when they do.
std::string assembly_chain_fault(const AssemblyTable& table, int last, int ndata, int ncomp);

// Returns the sizes in bytes of the matrix files (component k at k - 1) that the line of
// `task` records; -1 for a size it does not give.
std::vector<long long> recorded_matrix_sizes(const AssemblyTable& table, int task, int ncomp);

// Returns why the matrix files do not have the sizes recorded after `task`, empty when
// they do. With `cut_longer`, a file longer than its record (the part of an assembly that
// never recorded it) is cut back to it, and `cut` names it.
std::string matrix_size_fault(const std::vector<std::filesystem::path>& files,
                              const std::vector<long long>& recorded, int task, bool cut_longer,
                              std::string* cut = nullptr);

}  // namespace ostrel::heron

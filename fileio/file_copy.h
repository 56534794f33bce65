// A plain file copied over whatever file has the target's name (a run's data file into
// the job folder, a marker for each task, an assembly log carried over from another job).
#pragma once

#include <filesystem>

#include "fileio/file_error.h"

namespace ostrel {

// Copies `source` (a plain file, never a device or a pipe) to `target`, replacing a file of
// that name, in place (while a run is recorded, fileio/run_files.h, a run that fails puts
// the target back as it was). Throws FileError("copy", source, ...) whose text names both
// files, e.g.
// "cannot copy 'a.dat' to 'job/a.dat': No such file or directory".
void copy_file_over(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace ostrel

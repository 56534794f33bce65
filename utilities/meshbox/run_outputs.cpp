/*
 * Undoes an unkept run: recorded files are removed newest first, then the folder it made, if
 * empty.
 */
#include "meshbox/run_outputs.h"

namespace ostrel::meshbox {

RunOutputs::~RunOutputs() {
  if (kept_) return;
  std::error_code ignored;
  for (auto file = files_.rbegin(); file != files_.rend(); ++file)
    std::filesystem::remove(*file, ignored);
  if (!made_folder_.empty() && std::filesystem::is_empty(made_folder_, ignored))
    std::filesystem::remove(made_folder_, ignored);
}

void RunOutputs::make_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // Only a folder created here is recorded; an existing one is never removed.
  if (std::filesystem::create_directory(folder, error)) made_folder_ = folder;
}

}  // namespace ostrel::meshbox

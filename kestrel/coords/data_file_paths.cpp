/*
 * Locates data files in the program folder and tests path texts for existing regular files.
 */
#include "kestrel/coords/data_file_paths.h"

#include <system_error>

#include "common/folders.h"
#include "common/program_folders.h"
#include "common/text_helpers.h"

namespace ostrel::kestrel {

std::string program_data_file(std::string_view name) {
  return program_folders().program + "/" + std::string(name);
}

std::optional<std::filesystem::path> existing_file(std::string_view path) {
  if (trim_blanks(path).empty()) return std::nullopt;
  auto native = native_path(path);
  // The error_code overload makes a failing check return false rather than throw.
  std::error_code error;
  if (!native || !std::filesystem::is_regular_file(*native, error)) return std::nullopt;
  return native;
}

}  // namespace ostrel::kestrel

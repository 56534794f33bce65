#include "fileio/file_copy.h"

#include <string>
#include <system_error>

namespace ostrel {

void copy_file_over(const std::filesystem::path& source, const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string to = " to '" + target.string() + "'";
  const auto fail = [&](int error_number) { throw FileError("copy", source, error_number, to); };
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (error) fail(error.value());
  // A pipe or a device would be waited on or read without end.
  if (!fs::is_regular_file(status))
    throw FileError("copy", source, 0, to + ": it is not a regular file");
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  if (error) fail(error.value());
}

}  // namespace ostrel

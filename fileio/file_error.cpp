/*
 * Builds FileError's message from the operation, the path, an optional detail and strerror's text
 * for the error number, and hands it with the path to FailureKind.
 */
#include "fileio/file_error.h"

#include <cstring>

namespace ostrel {

namespace {

std::string describe(const std::string& operation, const std::filesystem::path& path,
                     int error_number, std::string_view detail) {
  std::string text = "cannot " + operation + " '" + path.string() + "'" + std::string(detail);
  // ("read", "a.grd", ENOENT) gives "cannot read 'a.grd'" followed by ": " and strerror's reason.
  if (error_number != 0) text += std::string(": ") + std::strerror(error_number);
  return text;
}

}  // namespace

FileError::FileError(std::string operation, const std::filesystem::path& path, int error_number,
                     std::string_view detail)
    : FailureKind(describe(operation, path, error_number, detail), path),
      operation_(std::move(operation)),
      error_number_(error_number) {}

}  // namespace ostrel

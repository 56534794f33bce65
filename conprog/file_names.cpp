#include "conprog/file_names.h"

#include <algorithm>

#include "fileio/file_error.h"

namespace ostrel::conprog {

std::string trim_trailing_blanks(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
}

std::filesystem::path native_path(std::string_view name) {
  std::error_code error;
  const std::filesystem::path as_given{std::string(name)};
  if (name.find('\\') == std::string_view::npos || std::filesystem::exists(as_given, error))
    return as_given;
  std::string native(name);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::filesystem::file_status input_file_status(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A missing file, or a missing folder on its way (or a file where a folder should be).
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    throw FileError("open", path, error.value());
  return status;
}

namespace {

// "inv/" and "inv" name one folder.
std::filesystem::path without_trailing_separator(std::filesystem::path path) {
  while (!path.empty() && !path.has_filename() && path.has_relative_path())
    path = path.parent_path();
  return path;
}

}  // namespace

bool same_file(const std::filesystem::path& first, const std::filesystem::path& second) {
  const auto a = without_trailing_separator(first);
  const auto b = without_trailing_separator(second);
  std::error_code error;
  if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
    return std::filesystem::equivalent(a, b, error);
  // Made absolute first: a relative path whose first folder does not exist stays relative.
  const auto resolved_a = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
  if (error) return false;
  const auto resolved_b = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
  if (error) return false;
  return resolved_a == resolved_b;
}

}  // namespace ostrel::conprog

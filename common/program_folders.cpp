/*
 * Fixes the program's folders from the environment and keeps them in a function-local static,
 * which program_folders fills on first use and set_program_folders replaces. locate_data_file
 * searches those folders and the executable's folder for a data file. make_temporary_file_name
 * creates uniquely named files through the run record.
 */
#include "common/program_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "common/folders.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "fileio/file_error.h"
#include "fileio/run_files.h"

namespace fs = std::filesystem;

namespace ostrel {
namespace {

std::string environment_folder(const char* variable, const char* below_home) {
  // A variable is used only when it holds an absolute path; otherwise the folder lies below HOME,
  // or below "/" when HOME is unset.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return (fs::path(home != nullptr ? home : "/") / below_home).string();
}

void create_quietly(const std::string& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
}

ProgramFolders compute_program_folders() {
  ProgramFolders folders;
  std::error_code error;
  folders.temporary = fs::temp_directory_path(error).string();
  // The temporary folder always ends with "/", so callers can append a file name directly.
  if (error) folders.temporary = "/tmp";
  if (folders.temporary.back() != '/') folders.temporary += '/';
  folders.application_data = environment_folder("XDG_DATA_HOME", ".local/share") + "/Ostrel";
  folders.program = folders.application_data + "/Bin";
  return folders;
}

std::optional<ProgramFolders>& fixed_folders() {
  static std::optional<ProgramFolders> folders;
  return folders;
}

bool is_file(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

const ProgramFolders& set_program_folders() {
  // Each call recomputes and replaces the stored folders. Creation errors are ignored, so a folder
  // may still be missing.
  fixed_folders() = compute_program_folders();
  create_quietly(fixed_folders()->application_data);
  create_quietly(fixed_folders()->program);
  return *fixed_folders();
}

const ProgramFolders& program_folders() {
  if (!fixed_folders()) return set_program_folders();
  return *fixed_folders();
}

std::string executable_folder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? current_folder() : self.parent_path().string();
}

std::string locate_data_file(std::string_view target) noexcept {
  try {
    const std::string wanted(trim_blanks(target));
    if (wanted.empty()) return {};
    const auto native_target = native_path(wanted);
    // A target that is already present is returned as given (trimmed), without searching.
    if (native_target && is_file(native_target->string())) return wanted;
    const std::string name = file_name_of_path(wanted);
    const ProgramFolders& folders = program_folders();
    const std::string executable = executable_folder();
    const std::string places[] = {folders.program, folders.application_data, executable,
                                  executable + "/../share/ostrel"};
    for (const auto& place : places) {
      const std::string candidate = place + "/" + name;
      if (!is_file(candidate)) continue;
      std::error_code error;
      if (native_target)
        fs::copy_file(candidate, *native_target, fs::copy_options::overwrite_existing, error);
      // The copy overwrites the target. When the copy fails, or the target has no native form, the
      // normalised path of the file found is returned instead.
      return native_target && !error ? wanted : fs::path(candidate).lexically_normal().string();
    }
  } catch (...) {
  }
  // Any exception during the search also ends here, with an empty result.
  return {};
}

Result<std::string> make_temporary_file_name(std::string_view folder, std::string_view prefix) {
  const auto native = native_path(folder);
  if (!native) return Failure("the folder " + std::string(folder) + " cannot be reached");
  // Made as a temporary of the run going on, if any: the run removes it however it ends.
  static constexpr std::string_view letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  // Names are the first three prefix characters plus six of 62 characters. O_EXCL makes creation
  // fail on an existing name, and only that failure (EEXIST) is retried, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix.substr(0, 3));
    for (int i = 0; i < 6; ++i) name += letters[pick(random)];
    const std::string path = (*native / (name + ".tmp")).string();
    const int fd = run_record::create_temporary(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  // errno still holds the last create failure here.
  return FileError("create a temporary file in", *native, errno);
}

}  // namespace ostrel

// Small helpers shared by the mesh, model and weighting file readers and writers: the
// reason of a failed file call, the progress bar, and output files that leave nothing
// behind when writing fails. Internal to kestrel/files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/progress.h"
#include "fileio/file_error.h"
#include "fileio/output_file.h"
#include "ubc/mesh_tokens.h"

namespace ostrel::kestrel {

// Returns the system's description of why a file call failed; an input that is not a plain
// file is "Is a directory" for a folder, else "Input/output error".
std::string file_failure_reason(const FileError& failure);

// Returns the system's description of the error number.
std::string error_description(int error_number);

// Returns the message of a cell width that is not positive: "Bad x cell 3 0.00".
using ubc::bad_cell_message;

// Moves the progress bar through a known amount of work: shows it at 0, then the
// percentage done whenever it grows, and hides it at the end.
class progress_counter {
 public:
  progress_counter(Progress& progress, std::int64_t total) : progress_(progress), total_(total) {
    progress_.start_bar();
  }
  ~progress_counter() { progress_.hide_bar(); }
  progress_counter(const progress_counter&) = delete;
  progress_counter& operator=(const progress_counter&) = delete;

  void done(std::int64_t amount) {
    progress_.update_fraction(static_cast<double>(amount), static_cast<double>(total_));
  }

 private:
  Progress& progress_;
  std::int64_t total_;
};

// An output file that holds its first failure until it is committed, so that a writer of
// many pieces need not stop at each: the file and the system's reason, e.g. "cannot write
// '/inv/mesh': No space left on device". It appears whole under its name or not at all
// (fileio/output_file.h): a file that is not committed is removed when the object goes out
// of scope, so that a failed write leaves nothing behind.
class output_file {
 public:
  explicit output_file(const std::filesystem::path& path);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Returns true once a call has failed; later writes are skipped.
  bool failed() const { return failure_.has_value(); }
  void write(std::string_view bytes);
  // Writes the pieces in order without gathering them first.
  void write(std::span<const std::string_view> pieces);
  // Writes the file and puts it in place; throws the first FileError.
  void commit();

 private:
  std::optional<OutputFile> file_;
  std::optional<FileError> failure_;
};

// Commits the file; on failure throws the OwnMessage of the message head followed by the
// file and the system's reason.
void commit_output(output_file& file, std::string_view message_head);

}  // namespace ostrel::kestrel

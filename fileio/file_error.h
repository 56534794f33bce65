// The project's file input and output (fileio/) and its one error policy.
//
// Every call on a file that fails (open, create, measure, seek, read, write, close, put in
// place) throws FileError: which operation on which file, and the system's reason, e.g.
// "cannot create 'out.grd': Permission denied". No reader here answers a failure with an
// empty or short result, and an input must be a plain file (never a device or a pipe).
// The error is turned into a status or a message only at the boundaries the programs name:
// the exported gridding routines return their status codes, the windows show their
// messages, the console programs print theirs and stop. A caller for whom a file it cannot
// open is simply absent says so where it opens it (TextFile::open_if_readable); one whose
// log lines are best effort says so where it writes them (Heron's RunContext).
//
// The folder: output_file.h (an output that appears whole or not at all), append_file.h
// (a log that grows while it is watched), file_copy.h (a plain file copied over another),
// input_file.h (a plain file read whole, within a bound, or at its two ends), text_file.h
// and text_line_reader.h (text read through a buffer, line by line), byte_file.h (raw bytes
// by position, for grids), block_value_scanner.h (the model readers' block-wise values),
// descriptor.h, run_files.h (what a run wrote, undone when it fails or is stopped by a
// signal), folder_hold.h (one run at a time owns a folder).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "failure/failure.h"

namespace ostrel {

class FileError : public FailureKind<FileError> {
 public:
  // The message is "cannot <operation> '<path>'<detail>: <reason>"; the reason is left
  // out when `error_number` is 0.
  FileError(std::string operation, const std::filesystem::path& path, int error_number,
            std::string_view detail = {});
  const std::string& operation() const { return operation_; }
  const std::filesystem::path& path() const { return file(); }
  int error_number() const { return error_number_; }

 private:
  std::string operation_;
  int error_number_;
};

}  // namespace ostrel

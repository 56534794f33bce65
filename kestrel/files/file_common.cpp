/*
 * Lets a writer keep going after a file failure: output_file catches each FileError from opening
 * or writing, keeps it, skips later writes, and throws it again at commit. commit_output then
 * turns it into an OwnMessage.
 */
#include "kestrel/files/file_common.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/error_message.h"
#include "common/number_format.h"

namespace ostrel::kestrel {

std::string error_description(int error_number) {
  return std::generic_category().message(error_number);
}

std::string file_failure_reason(const FileError& failure) {
  if (failure.error_number() != 0) return error_description(failure.error_number());
  std::error_code error;
  // With no error number, a folder reports EISDIR and anything else EIO. A failed directory test
  // counts as not a folder.
  return error_description(std::filesystem::is_directory(failure.path(), error) ? EISDIR : EIO);
}

output_file::output_file(const std::filesystem::path& path) {
  try {
    // A failed open leaves file_ empty; failure_ is then set, so write and commit never touch it.
    file_.emplace(path);
  } catch (const FileError& failure) {
    failure_ = failure;
  }
}

void output_file::write(std::string_view bytes) {
  if (failed()) return;
  try {
    file_->write(bytes);
  } catch (const FileError& failure) {
    failure_ = failure;
  }
}

void output_file::write(std::span<const std::string_view> pieces) {
  if (failed()) return;
  try {
    file_->write(pieces);
  } catch (const FileError& failure) {
    failure_ = failure;
  }
}

void output_file::commit() {
  if (failed()) throw *failure_;
  file_->commit();
}

void commit_output(output_file& file, std::string_view message_head) {
  try {
    file.commit();
  } catch (const FileError& failure) {
    throw OwnMessage(std::string(message_head) + failure.what());
  }
}

}  // namespace ostrel::kestrel

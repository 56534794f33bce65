#include "kestrel/files/file_common.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/number_format.h"

namespace ostrel::kestrel {

namespace {
constexpr std::size_t output_buffer_bytes = 1 << 20;

// Removes what a failed write left, but never a device or anything else that is not a
// plain file.
void remove_partial(const std::filesystem::path& path) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
}
}  // namespace

std::string error_description(int error_number) {
  return std::generic_category().message(error_number);
}

TextFile open_text_file(const std::filesystem::path& path, std::string& reason) {
  errno = 0;
  TextFile file(path);
  if (!file.is_open()) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
      reason = error_description(ENOENT);
    else if (std::filesystem::is_directory(path, error))
      reason = error_description(EISDIR);
    else
      reason = error_description(errno != 0 ? errno : EIO);
  }
  return file;
}

std::string bad_cell_message(char axis, int cell, double width) {
  return std::string("Bad ") + axis + " cell " + integer_text(cell) + " " +
         format_number(width, "0.00");
}

output_file::output_file(std::filesystem::path path) : path_(std::move(path)) {
  file_.reset(std::fopen(path_.c_str(), "wb"));
  if (!file_) {
    error_ = error_description(errno);
    return;
  }
  std::setvbuf(file_.get(), nullptr, _IOFBF, output_buffer_bytes);
}

output_file::~output_file() {
  if (committed_ || !file_) return;
  file_.reset();
  remove_partial(path_);
}

void output_file::write(std::string_view bytes) {
  if (!error_.empty() || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
    error_ = error_description(errno);
}

std::string output_file::commit() {
  if (!error_.empty()) return error_;
  if (std::fflush(file_.get()) != 0) {
    error_ = error_description(errno);
    return error_;
  }
  std::FILE* f = file_.release();
  if (std::fclose(f) != 0) {
    error_ = error_description(errno);
    remove_partial(path_);
    return error_;
  }
  committed_ = true;
  return {};
}

int commit_output(output_file& file, Prompt& prompter, std::string_view message_head) {
  const std::string error = file.commit();
  if (error.empty()) return 0;
  prompter.show_message(std::string(message_head) + error);
  return -1;
}

}  // namespace ostrel::kestrel

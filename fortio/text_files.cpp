#include "fortio/text_files.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace ostrel::fortio {
namespace {

std::string describe(std::string_view action, const std::filesystem::path& path, int error,
                     std::string_view purpose = {}) {
  return "cannot " + std::string(action) + " '" + path.string() + "'" + std::string(purpose) + ": " +
         std::strerror(error);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string read_text_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError(describe("open", path, errno, " for reading"));
  std::string bytes;
  char chunk[1 << 16];
  // Size the text once when the file tells its size; a pipe or device is read as it comes.
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    std::rewind(file.get());
  }
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) throw FileError(describe("read", path, errno));
  return bytes;
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw FileError(describe("create", path, errno));
  buffer_.reserve(kFlushSize + 4096);
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) {  // left without close(): keep what was written, quietly
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    std::fclose(file_);
  }
}

void OutputFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  flush_if_full();
}

void OutputFile::line(std::string_view text) {
  buffer_.append(text);
  buffer_.push_back('\n');
  flush_if_full();
}

void OutputFile::flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    fail(errno);
  buffer_.clear();
}

void OutputFile::close() {
  if (file_ == nullptr) return;
  flush();
  const bool flushed = std::fflush(file_) == 0;
  const int error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) fail(flushed ? errno : error);
}

void OutputFile::fail(int error) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  buffer_.clear();
  std::error_code ignored;  // a partial file goes; a device or pipe written to stays
  if (std::filesystem::is_regular_file(path_, ignored)) std::filesystem::remove(path_, ignored);
  throw FileError(describe("write", path_, error));
}

}  // namespace ostrel::fortio

#include "fortio/text_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel::fortio {
namespace {

std::string describe(std::string_view action, const std::filesystem::path& path, int error,
                     std::string_view purpose = {}) {
  return "cannot " + std::string(action) + " '" + path.string() + "'" + std::string(purpose) +
         ": " + std::strerror(error);
}

}  // namespace

InputText::InputText(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw FileError(describe("open", path, errno, " for reading"));
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ,
                       MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    if (map != MAP_FAILED) {
      mapped_ = static_cast<const char*>(map);
      size_ = static_cast<std::size_t>(status.st_size);
      ::close(descriptor);
      return;
    }
  }
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
    if (n > 0) {
      bytes_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(descriptor);
      throw FileError(describe("read", path, error));
    }
  }
  ::close(descriptor);
}

InputText::~InputText() {
  if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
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

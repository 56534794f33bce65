#include "fortio/text_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel::fortio {

namespace {
constexpr std::size_t flush_bytes = 1 << 20;
}  // namespace
InputText::InputText(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw FileError("open", path, errno, " for reading");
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
      throw FileError("read", path, error);
    }
  }
  ::close(descriptor);
}

InputText::~InputText() {
  if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
}

OutputFile::OutputFile(const std::filesystem::path& path) : file_(path) {
  file_.buffer().reserve(flush_bytes + 4096);
}

OutputFile::~OutputFile() {
  if (file_.committed()) return;
  try {
    file_.commit();
  } catch (const FileError&) {  // a failed write has already removed the file
  }
}

void OutputFile::line(std::string_view text) {
  std::string& buffer = file_.buffer();
  buffer.append(text);
  buffer.push_back('\n');
  file_.flush_if_full();
}

}  // namespace ostrel::fortio

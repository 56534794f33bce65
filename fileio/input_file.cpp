#include "fileio/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int value;
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
};

}  // namespace

int open_regular_input(const std::filesystem::path& path) {
  Descriptor file{-1};
  do {
    file.value = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (file.value < 0 && errno == EINTR);
  if (file.value < 0) throw FileError("open", path, errno, " for reading");
  struct stat status {};
  if (::fstat(file.value, &status) != 0) throw FileError("measure", path, errno);
  if (!S_ISREG(status.st_mode)) throw FileError("read", path, 0, ": it is not a regular file");
  const int flags = ::fcntl(file.value, F_GETFL);
  if (flags < 0 || ::fcntl(file.value, F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw FileError("open", path, errno, " for reading");
  const int descriptor = file.value;
  file.value = -1;
  return descriptor;
}

std::string read_regular_file(const std::filesystem::path& path) {
  const Descriptor file{open_regular_input(path)};
  struct stat status {};
  if (::fstat(file.value, &status) != 0) throw FileError("measure", path, errno);
  const auto expected = static_cast<std::size_t>(status.st_size);
  std::string bytes(expected, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() + (1 << 16));  // grown since measured
    const ssize_t n = ::read(file.value, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw FileError("read", path, errno);
    }
  }
  if (done < expected)
    throw FileError("read all of", path, 0, ": the file became shorter while it was read");
  bytes.resize(done);
  return bytes;
}

}  // namespace ostrel

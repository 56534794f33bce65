/*
 * Wraps a POSIX descriptor for whole-buffer, positioned reads and writes, and reports every
 * failure as FileError with the operation, path and errno text. ByteFile closes its descriptor
 * only when it owns it; a borrowed one is left open. A move hands the descriptor over and leaves
 * -1 behind. NewFile builds on it: by path alone it writes to a temporary sibling, and only keep()
 * closes that file and renames it onto the final path. A NewFile destroyed without keep() closes
 * its file and removes it when remove_on_failure_ is set.
 */
#include "gridding/byte_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::gridding {

namespace {

// An error number of 0 gives the bare message with no system text. Short reads and header checks
// report that way.
std::string describe(const std::string& operation, const std::filesystem::path& path,
                     int error_number) {
  std::string text = "cannot " + operation + " '" + path.string() + "'";
  if (error_number != 0) text += std::string(": ") + std::strerror(error_number);
  return text;
}

}  // namespace

FileError::FileError(std::string operation, const std::filesystem::path& path, int error_number)
    : std::runtime_error(describe(operation, path, error_number)),
      operation_(std::move(operation)),
      path_(path),
      error_number_(error_number) {}

ByteFile::ByteFile(const std::filesystem::path& path, Mode mode) : path_(path) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec. `create` empties an existing
  // file, and the 0666 mode is narrowed by the umask.
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::read: flags |= O_RDONLY; break;
    case Mode::read_write: flags |= O_RDWR; break;
    case Mode::create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  // Retries an open interrupted by a signal.
  do {
    descriptor_ = ::open(path.c_str(), flags, 0666);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw FileError(mode == Mode::create ? "create" : "open", path, errno);
}

// A borrowed descriptor is never closed here, neither by the destructor nor by close(); the caller
// keeps it.
ByteFile ByteFile::borrow(int descriptor, const std::filesystem::path& name) {
  ByteFile file;
  file.descriptor_ = descriptor;
  file.owned_ = false;
  file.path_ = name;
  return file;
}

ByteFile::~ByteFile() {
  if (descriptor_ >= 0 && owned_) ::close(descriptor_);
}

ByteFile::ByteFile(ByteFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      owned_(other.owned_),
      path_(std::move(other.path_)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    // An owned descriptor is closed before the other's is taken. A self-move is skipped so the
    // descriptor is not closed under itself.
    if (descriptor_ >= 0 && owned_) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    owned_ = other.owned_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void ByteFile::seek(std::int64_t offset) {
  // A negative offset is reported as EINVAL without calling lseek.
  if (offset < 0 || ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw FileError("seek in", path_, offset < 0 ? EINVAL : errno);
}

std::int64_t ByteFile::position() const {
  const off_t here = ::lseek(descriptor_, 0, SEEK_CUR);
  if (here < 0) throw FileError("seek in", path_, errno);
  return here;
}

std::int64_t ByteFile::size() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) throw FileError("measure", path_, errno);
  return status.st_size;
}

// Loops until `count` bytes arrive or end of file. A smaller return means only end of file: with
// 10 bytes left, asking 16 returns 10.
std::size_t ByteFile::read_some(void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(descriptor_, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError("read", path_, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ByteFile::read(void* buffer, std::size_t count) {
  // A short read has no errno, so it is reported with 0.
  if (read_some(buffer, count) != count) throw FileError("read all of", path_, 0);
}

void ByteFile::write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(descriptor_, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw FileError("write", path_, errno);
    }
    // A write that accepts no bytes would loop forever, so it is reported as a full device.
    if (put == 0) throw FileError("write", path_, ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

void ByteFile::read_at(std::int64_t offset, void* buffer, std::size_t count) {
  seek(offset);
  read(buffer, count);
}

void ByteFile::write_at(std::int64_t offset, const void* buffer, std::size_t count) {
  seek(offset);
  write(buffer, count);
}

void ByteFile::resize(std::int64_t size) {
  int result;
  // ftruncate both shortens and lengthens; retried when a signal interrupts it.
  do {
    result = ::ftruncate(descriptor_, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw FileError("resize", path_, errno);
}

void ByteFile::close() {
  if (descriptor_ < 0) return;
  // The descriptor is marked closed before ::close, so a failed close is not retried and the
  // destructor cannot close it again. EINTR is not treated as a failure.
  const int descriptor = std::exchange(descriptor_, -1);
  if (owned_ && ::close(descriptor) != 0 && errno != EINTR) throw FileError("close", path_, errno);
}

namespace {

// The temporary file sits in the same directory, so keep()'s rename stays on one file system. For
// out/a.grd in process 42 it is out/~a.grd.42.tmp.
std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
  return path.parent_path() /
         ("~" + path.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

}  // namespace

NewFile::NewFile(const std::filesystem::path& path)
    : file_(temporary_sibling(path), ByteFile::Mode::create), final_path_(path) {}

// Opens the path itself and leaves final_path_ empty, so keep() closes without renaming.
NewFile::NewFile(const std::filesystem::path& path, ByteFile::Mode mode, bool created_here)
    : file_(path, mode), remove_on_failure_(created_here) {}

NewFile::~NewFile() {
  if (kept_) return;
  const std::filesystem::path path = file_.path();
  // Closes the file before removing it.
  file_ = ByteFile();
  if (remove_on_failure_) remove_quietly(path);
}

void NewFile::keep() {
  file_.close();
  if (!final_path_.empty()) {
    std::error_code error;
    std::filesystem::rename(file_.path(), final_path_, error);
    // kept_ stays false, so the destructor still treats the file as not kept.
    if (error) throw FileError("put in place", final_path_, error.value());
  }
  kept_ = true;
}

void remove_quietly(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace ostrel::gridding

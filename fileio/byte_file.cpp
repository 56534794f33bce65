/*
 * Wraps a POSIX descriptor as a ByteFile and turns every failed open, seek, stat, read, write,
 * truncate or close into a FileError naming the file and the operation. Descriptors from borrow()
 * are used but never closed. Reads and writes loop over partial transfers and EINTR. The
 * positioned forms seek and then make the plain call, so they move the one shared file position.
 * NewFile borrows its OutputFile's descriptor, so the OutputFile keeps ownership.
 */
#include "fileio/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "fileio/input_file.h"
#include "fileio/run_files.h"

namespace ostrel {

ByteFile::ByteFile(const std::filesystem::path& path, Mode mode) : path_(path) {
  // Reading goes through open_regular_input, which throws its own FileError on failure, so no
  // descriptor check follows.
  if (mode == Mode::read) {  // an input: a plain file, never a device or a pipe
    descriptor_ = open_regular_input(path);
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::read:
      flags |= O_RDONLY;
      break;
    case Mode::read_write:
      flags |= O_RDWR;
      break;
    case Mode::create:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  // Written in place: a run that fails puts the file back as it was.
  descriptor_ = run_record::open_in_place(path, flags, 0666);
  // A negative descriptor is a failed open; the message says "create" for Mode::create and "open"
  // otherwise.
  if (descriptor_ < 0) throw FileError(mode == Mode::create ? "create" : "open", path, errno);
}

ByteFile ByteFile::borrow(int descriptor, const std::filesystem::path& name) {
  ByteFile file;
  file.descriptor_ = descriptor;
  // With owned_ false, the destructor, move assignment and close() leave the descriptor open for
  // its owner.
  file.owned_ = false;
  file.path_ = name;
  return file;
}

ByteFile::~ByteFile() {
  if (descriptor_ >= 0 && owned_) ::close(descriptor_);
}

// The source is left holding -1, so its destructor closes nothing.
ByteFile::ByteFile(ByteFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      owned_(other.owned_),
      path_(std::move(other.path_)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed first, if owned; it would be lost otherwise.
    if (descriptor_ >= 0 && owned_) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    owned_ = other.owned_;
    path_ = std::move(other.path_);
  }
  return *this;
}

// A negative offset is refused before lseek is called and is reported as EINVAL.
void ByteFile::seek(std::int64_t offset) {
  if (offset < 0 || ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0)
    throw FileError("seek in", path_, offset < 0 ? EINVAL : errno);
}

std::int64_t ByteFile::size() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) throw FileError("measure", path_, errno);
  return status.st_size;
}

std::size_t ByteFile::read_some(void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(descriptor_, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError("read", path_, errno);
    }
    // A read of 0 is the end of the file: asking for 100 bytes with 40 left returns 40.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ByteFile::read(void* buffer, std::size_t count) {
  // Error number 0 gives a message with no system reason.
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
    // A write of zero bytes would loop forever, so it is reported as a full disk.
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
  do {
    // Retried on EINTR; ftruncate leaves the file position unchanged.
    result = ::ftruncate(descriptor_, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw FileError("resize", path_, errno);
}

void ByteFile::close() {
  if (descriptor_ < 0) return;
  const int descriptor = std::exchange(descriptor_, -1);
  // The descriptor is marked closed before close is called, so a throw or a second call never
  // closes it twice.
  if (owned_ && ::close(descriptor) != 0 && errno != EINTR) throw FileError("close", path_, errno);
}

// output_ is declared before file_, so it is opened first and its descriptor exists when file_
// borrows it.
NewFile::NewFile(const std::filesystem::path& path)
    : output_(path), file_(ByteFile::borrow(output_.descriptor(), output_.path())) {}

void remove_quietly(const std::filesystem::path& path) noexcept {
  // Any error, a missing file included, lands in `ignored`.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace ostrel

/*
 * Reading keeps a window of up to 256 KiB of the file in buffer_. buffer_start_ is the file
 * position of the window's first byte, end_ is its count of valid bytes and next_ is the read
 * point, so position() is buffer_start_ + next_. refill() slides the window past what it held.
 * seek() moves inside the window when it can; otherwise it moves the descriptor and empties the
 * window. A from_text file has no descriptor: its whole content is the window.
 */
#include "fileio/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fileio/input_file.h"

namespace ostrel {
namespace {
constexpr std::size_t kBufferSize = 1 << 18;
}

TextFile::TextFile(const std::filesystem::path& path)
    : file_(open_regular_input(path)), path_(path) {
  struct stat status {};
  if (::fstat(file_.get(), &status) != 0) throw FileError("measure", path, errno);
  size_ = static_cast<std::uint64_t>(status.st_size);
  buffer_.resize(kBufferSize);
}

std::optional<TextFile> TextFile::open_if_readable(const std::filesystem::path& path) {
  try {
    return TextFile(path);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

TextFile TextFile::from_text(std::string bytes) {
  TextFile file;
  file.size_ = bytes.size();
  file.end_ = bytes.size();
  file.buffer_ = std::move(bytes);
  return file;
}

bool TextFile::refill() {
  if (file_.get() < 0) return false;
  // Adding end_ first keeps buffer_start_ at the position of the bytes about to be read, also
  // after a seek emptied the window.
  buffer_start_ += end_;
  next_ = end_ = 0;
  for (;;) {
    const ssize_t got = ::read(file_.get(), buffer_.data(), buffer_.size());
    if (got >= 0) {
      end_ = static_cast<std::size_t>(got);
      return end_ > 0;
    }
    if (errno != EINTR) throw FileError("read", path_, errno);
  }
}

void TextFile::unget() {
  if (next_ > 0) {
    --next_;
  } else if (position() > 0) {
    // At the window's first byte, stepping back needs a seek that rereads from one byte earlier.
    seek(position() - 1);
  }
}

void TextFile::seek(std::uint64_t position) {
  if (position >= buffer_start_ && position <= buffer_start_ + end_) {
    next_ = static_cast<std::size_t>(position - buffer_start_);
    return;
  }
  // A from_text window holds the whole content, so any position past it is the end.
  if (file_.get() < 0) {
    next_ = end_;
    return;
  }
  position = std::min(position, size_);
  if (::lseek(file_.get(), static_cast<off_t>(position), SEEK_SET) < 0)
    throw FileError("seek in", path_, errno);
  buffer_start_ = position;
  next_ = end_ = 0;
}

std::size_t TextFile::read(std::span<char> destination) {
  std::size_t done = 0;
  while (done < destination.size()) {
    if (next_ >= end_ && !refill()) break;
    const std::size_t n = std::min(destination.size() - done, end_ - next_);
    std::memcpy(destination.data() + done, buffer_.data() + next_, n);
    next_ += n;
    done += n;
  }
  return done;
}

}  // namespace ostrel

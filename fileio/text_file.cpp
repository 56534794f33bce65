#include "fileio/text_file.h"

#include <algorithm>
#include <cstring>

namespace ostrel {
namespace {
constexpr std::size_t kBufferSize = 1 << 18;
}

TextFile::TextFile(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "rb")) {
  if (!file_) return;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    // Folders open on some systems and then fail every read; treat them as unopened.
    file_.reset();
    return;
  }
  open_ = true;
  size_ = std::filesystem::file_size(path, error);
  if (error) size_ = 0;
  buffer_.resize(kBufferSize);
}

TextFile TextFile::from_text(std::string bytes) {
  TextFile file;
  file.size_ = bytes.size();
  file.end_ = bytes.size();
  file.buffer_ = std::move(bytes);
  file.open_ = true;
  return file;
}

bool TextFile::refill() {
  if (!file_) return false;
  buffer_start_ += end_;
  next_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  return end_ > 0;
}

void TextFile::unget() {
  if (next_ > 0) {
    --next_;
  } else if (position() > 0) {
    seek(position() - 1);
  }
}

void TextFile::seek(std::uint64_t position) {
  if (position >= buffer_start_ && position <= buffer_start_ + end_) {
    next_ = static_cast<std::size_t>(position - buffer_start_);
    return;
  }
  if (!file_) {
    next_ = end_;
    return;
  }
  position = std::min(position, size_);
  if (::fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) != 0) return;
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

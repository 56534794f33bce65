// Models are parsed in place from large blocks, one from_chars a value: the fast road
// takes the files the writers make (values between blanks, tabs and line ends). Anything
// else (commas, repeats "r*v", a D exponent, a slash, a value that is not a real, an early
// end) sends the read back to the start of the file through the list reader, which reads
// it as it always has and names the line of a fault.
#include "meshbox/model_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fortio/list_reader.h"
#include "output/file_error.h"

namespace ostrel::meshbox {
namespace {

constexpr std::size_t kBlockBytes = 4 << 20;
constexpr std::ptrdiff_t kRoom = 256;  // more than the longest value the fast road takes

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) throw FileError("open", path, errno, " for reading");
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
      const int error = errno;
      ::close(descriptor_);
      throw FileError("read", path, error);
    }
    if (!S_ISREG(status.st_mode)) {
      ::close(descriptor_);
      throw FileError("read", path, 0, ": it is not a regular file");
    }
  }
  ~ReadOnlyFile() { ::close(descriptor_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Fills as much of the bytes as the file still holds; returns the count (short at the end).
  std::size_t read(char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(descriptor_, bytes + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        throw FileError("read", path_, errno);
      }
    }
    return done;
  }

  void rewind() {
    if (::lseek(descriptor_, 0, SEEK_SET) != 0) throw FileError("read", path_, errno);
  }

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
};

// The file's bytes, a block at a time, with the bytes not yet taken kept before the next.
class Blocks {
 public:
  explicit Blocks(ReadOnlyFile& file) : file_(file), buffer_(kBlockBytes) { fill(nullptr); }

  // Keeps the bytes from `keep` (or none) and reads on after them; a full block is grown.
  void fill(const char* keep) {
    std::size_t kept = 0;
    if (keep != nullptr) {
      kept = static_cast<std::size_t>(end_ - keep);
      std::memmove(buffer_.data(), keep, kept);
    }
    if (kept == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t room = buffer_.size() - kept;
    const std::size_t got = file_.read(buffer_.data() + kept, room);
    at_end_ = got < room;
    next_ = buffer_.data();
    end_ = next_ + kept + got;
  }

  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool at_end_ = false;

 private:
  ReadOnlyFile& file_;
  std::vector<char> buffer_;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the values the fast way; returns false when the file must go through the list reader.
bool read_fast(ReadOnlyFile& file, std::span<float> values) {
  if (values.empty()) return false;
  Blocks blocks(file);
  for (float& value : values) {
    const char* p = blocks.next_;
    for (;;) {
      if (blocks.end_ - p < kRoom && !blocks.at_end_) {
        blocks.fill(p);
        p = blocks.next_;
      }
      if (p == blocks.end_) return false;
      if (!is_blank(*p)) break;
      ++p;
    }
    // One plus, which from_chars does not take, is passed over; a second sign is no value.
    if (*p == '+') {
      ++p;
      if (p == blocks.end_ || *p == '+' || *p == '-') return false;
    }
    const auto [stop, error] = std::from_chars(p, blocks.end_, value);
    if (error != std::errc{} || (stop != blocks.end_ && !is_blank(*stop)) ||
        (stop == blocks.end_ && !blocks.at_end_))
      return false;
    blocks.next_ = stop;
  }
  return true;
}

// The lines of the file for the list reader, as fortio::BufferLines gives them.
class FileLines final : public fortio::LineSource {
 public:
  explicit FileLines(ReadOnlyFile& file) : blocks_(file) {}

  bool next_line(std::string_view& line) override {
    const char* p = blocks_.next_;
    for (;;) {
      const char* newline = static_cast<const char*>(
          std::memchr(p, '\n', static_cast<std::size_t>(blocks_.end_ - p)));
      if (newline != nullptr) {
        line = std::string_view(blocks_.next_, static_cast<std::size_t>(newline - blocks_.next_));
        blocks_.next_ = newline + 1;
        break;
      }
      if (blocks_.at_end_) {
        if (blocks_.next_ == blocks_.end_) return false;
        line =
            std::string_view(blocks_.next_, static_cast<std::size_t>(blocks_.end_ - blocks_.next_));
        blocks_.next_ = blocks_.end_;
        break;
      }
      const std::ptrdiff_t scanned = blocks_.end_ - blocks_.next_;
      blocks_.fill(blocks_.next_);
      p = blocks_.next_ + scanned;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  Blocks blocks_;
};

}  // namespace

void read_model_values(const std::filesystem::path& path, std::span<float> values) {
  ReadOnlyFile file(path);
  if (read_fast(file, values)) return;
  file.rewind();
  FileLines lines(file);
  fortio::ListReader reader(lines);
  reader.read(values);
}

}  // namespace ostrel::meshbox

/*
 * Opens and reads plain input files. Every read loops over partial transfers and EINTR, and every
 * failure throws FileError. open_regular_input is the shared gate: it opens without blocking,
 * checks for a regular file, then restores blocking mode and hands the descriptor to the caller.
 * read_open_file reads to the end within a limit and refuses a file that shrank. The bounded,
 * two-ended, comparing and line readers build on these helpers.
 */
#include "fileio/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>

#include "fileio/descriptor.h"

namespace ostrel {

int open_regular_input(const std::filesystem::path& path) {
  int opened;
  do {
    // O_NONBLOCK keeps the open from waiting, as opening a FIFO for reading would until a writer
    // came.
    opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) throw FileError("open", path, errno, " for reading");
  Descriptor file(opened);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw FileError("measure", path, errno);
  // Descriptor closes the file on each throw from here on; release() hands it over only on
  // success.
  if (!S_ISREG(status.st_mode)) throw FileError("read", path, 0, ": it is not a regular file");
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw FileError("open", path, errno, " for reading");
  return file.release();
}

namespace {

// Reads the open file of `size` bytes (as measured) to its end, or until `limit` bytes are
// read, whichever comes first. Throws FileError when it ends before `size`.
std::string read_open_file(int file, const std::filesystem::path& path, std::uint64_t size,
                           std::uint64_t limit) {
  // The buffer starts at the measured size capped at limit, so a file that has not changed needs
  // one allocation.
  std::string bytes(static_cast<std::size_t>(std::min(size, limit)), '\0');
  std::size_t done = 0;
  for (;;) {
    // A full buffer grows in 64 KiB steps up to limit; once limit is reached, reading stops even
    // if bytes remain.
    if (done == bytes.size()) {  // grown since it was measured
      if (bytes.size() >= limit) break;
      bytes.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(limit, bytes.size() + (1 << 16))));
    }
    const ssize_t n = ::read(file, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw FileError("read", path, errno);
    }
  }
  // Fewer bytes than measured means the file shrank; a file that grew is kept, up to the limit.
  if (done < size)
    throw FileError("read all of", path, 0, ": the file became shorter while it was read");
  bytes.resize(done);
  return bytes;
}

std::uint64_t measured_size(int file, const std::filesystem::path& path) {
  struct stat status {};
  if (::fstat(file, &status) != 0) throw FileError("measure", path, errno);
  return static_cast<std::uint64_t>(status.st_size);
}

// Returns the `count` bytes of the file from `offset` on. Throws FileError when the file
// holds fewer.
std::string read_at(int file, const std::filesystem::path& path, std::uint64_t offset,
                    std::uint64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread leaves the descriptor's position alone, so the head and tail reads are independent.
    const ssize_t n =
        ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      // Here the end of the file is an error, because count came from the measured size.
      throw FileError("read all of", path, 0, ": the file became shorter while it was read");
    } else if (errno != EINTR) {
      throw FileError("read", path, errno);
    }
  }
  return bytes;
}

constexpr std::string_view kLineEnds = "\r\n";

// Reads up to `size` bytes, as many calls as it takes; fewer only at the file's end.
std::size_t read_full(int file, const std::filesystem::path& path, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(file, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw FileError("read", path, errno);
    }
  }
  return done;
}

}  // namespace

std::string read_regular_file(const std::filesystem::path& path) {
  const Descriptor file(open_regular_input(path));
  return read_open_file(file.get(), path, measured_size(file.get(), path),
                        std::numeric_limits<std::size_t>::max());
}

std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (text.starts_with(mark)) text.remove_prefix(mark.size());
  return text;
}

std::string read_text_file(const std::filesystem::path& path) {
  std::string text = read_regular_file(path);
  // Erases the mark's length when the text starts with it, and nothing otherwise.
  text.erase(0, text.size() - without_byte_order_mark(text).size());
  return text;
}

std::string read_bounded_file(const std::filesystem::path& path, std::uint64_t most_bytes,
                              std::string_view what) {
  const Descriptor file(open_regular_input(path));
  const auto refuse = [&](std::uint64_t size) {
    return FileError("read", path, 0,
                     ": it holds " + std::to_string(size) + " bytes, more than " +
                         std::string(what) + " ever holds (" + std::to_string(most_bytes) +
                         " at most)");
  };
  const std::uint64_t size = measured_size(file.get(), path);
  if (size > most_bytes) throw refuse(size);
  // Up to one byte more than the bound is read: a file that grew past it is refused too.
  std::string bytes = read_open_file(file.get(), path, size, most_bytes + 1);
  // Bound 8 and a file measured at 8 that grew to 12: 9 bytes are read, and it is refused with 9.
  if (bytes.size() > most_bytes) throw refuse(bytes.size());
  return bytes;
}

FileEnds read_file_ends(const std::filesystem::path& path, std::uint64_t most_bytes) {
  const Descriptor file(open_regular_input(path));
  const std::uint64_t size = measured_size(file.get(), path);
  FileEnds ends;
  // When the ends would meet or overlap, the whole file is the head. With most_bytes 100, a
  // 150-byte file gives 150 - 100 = 50 ≤ 100, so it is read whole; a 250-byte file is split.
  if (size - std::min(size, most_bytes) <= most_bytes) {
    ends.head = read_at(file.get(), path, 0, size);
    return ends;
  }
  ends.head = read_at(file.get(), path, 0, most_bytes);
  const std::size_t head_end = ends.head.find_last_of(kLineEnds);
  // The head is cut after its last line end, so it holds whole lines; with no line end at all, the
  // head is empty.
  ends.head.resize(head_end == std::string::npos ? 0 : head_end + 1);
  // One byte before the tail is read too: it tells whether the tail begins a line.
  std::string tail = read_at(file.get(), path, size - most_bytes - 1, most_bytes + 1);
  std::size_t tail_start = tail.find_first_of(kLineEnds);
  if (tail_start == std::string::npos) return ends;
  // A CR LF pair counts as one line end. The tail starts after the first line end, and with none,
  // it stays empty.
  if (tail.compare(tail_start, 2, "\r\n") == 0) ++tail_start;
  ends.tail = tail.substr(tail_start + 1);
  return ends;
}

bool same_content(const std::filesystem::path& first, const std::filesystem::path& second) {
  try {
    const Descriptor a(open_regular_input(first));
    const Descriptor b(open_regular_input(second));
    // Different sizes decide the answer without any reading.
    if (measured_size(a.get(), first) != measured_size(b.get(), second)) return false;
    std::string block_a(1 << 16, '\0');
    std::string block_b(1 << 16, '\0');
    for (;;) {
      const std::size_t got_a = read_full(a.get(), first, block_a.data(), block_a.size());
      const std::size_t got_b = read_full(b.get(), second, block_b.data(), block_b.size());
      if (got_a != got_b || block_a.compare(0, got_a, block_b, 0, got_b) != 0) return false;
      // The counts have just matched, so a short block is the end of both files.
      if (got_a < block_a.size()) return true;  // both ended here
    }
  } catch (const FileError&) {
    // A failed open or read counts as different content and is not reported as an error.
    return false;
  }
}

std::vector<std::string> read_bounded_lines(const std::filesystem::path& path,
                                            std::uint64_t most_bytes, std::string_view what) {
  const std::string text = read_bounded_file(path, most_bytes, what);
  return split_lines(without_byte_order_mark(text));
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  return split_lines(read_text_file(path));
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // "a\r\nb\n" gives {"a", "b"}: the CR goes with the LF, a last line without a newline is kept,
    // and a final newline adds no empty line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace ostrel

/*
 * Takes an exclusive flock on a folder's own descriptor and reads /proc/locks to find which
 * process holds one. take opens the folder and tries the lock without blocking. When the folder is
 * held and a callback is given, take calls the callback and then blocks; try_take passes no
 * callback and gets an unheld hold back instead. A file system that refuses locks yields a held
 * but non-exclusive hold. holds() compares the kept descriptor with what now stands under the
 * folder's name.
 */
#include "fileio/folder_hold.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <vector>

#include "fileio/file_error.h"
#include "fileio/input_file.h"

namespace ostrel {

namespace {

Descriptor open_folder(const std::filesystem::path& folder) {
  Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor.get() < 0) throw FileError("open the folder", folder, errno);
  return descriptor;
}

// These error numbers mean the file system cannot lock at all, not that the folder is taken.
bool locks_unsupported(int error_number) {
  return error_number == ENOLCK || error_number == EOPNOTSUPP || error_number == ENOSYS ||
         error_number == EINVAL;
}

// Takes the lock; returns 0, EWOULDBLOCK when `blocking` is false and another run holds
// the folder, or another error number.
int lock(int descriptor, bool blocking) {
  while (::flock(descriptor, LOCK_EX | (blocking ? 0 : LOCK_NB)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

FolderHold FolderHold::try_take(const std::filesystem::path& folder) {
  return take(folder, nullptr);
}

FolderHold FolderHold::take(const std::filesystem::path& folder,
                            const std::function<void()>& before_waiting) {
  FolderHold hold;
  Descriptor descriptor = open_folder(folder);
  int result = lock(descriptor.get(), false);
  if (result == EWOULDBLOCK) {
    // No callback is try_take's case: the hold is returned empty, and the opened descriptor closes
    // here.
    if (!before_waiting) return hold;
    before_waiting();
    result = lock(descriptor.get(), true);
  }
  if (result != 0 && !locks_unsupported(result)) throw FileError("lock", folder, result);
  // Here result is 0 or a lock-less error, and only 0 makes the hold exclusive.
  hold.exclusive_ = result == 0;
  hold.descriptor_ = std::move(descriptor);
  return hold;
}

namespace {

// Returns the whole number that the text is, or -1.
long long whole(std::string_view text, int base = 10) {
  long long value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // A parse error and trailing text both give -1, as for "12x" or "".
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// Returns the words of a line, split at blanks.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const auto end = line.find(' ');
    words.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return words;
}

// Returns the program name of a process, with anything but printable characters left out.
std::string program_of(long long process) {
  std::string name;
  try {
    name = read_bounded_file("/proc/" + std::to_string(process) + "/comm", 64, "a program name");
  } catch (const FileError&) {
    return {};
  }
  // Control bytes, such as the newline that ends the comm file, are dropped.
  std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  return name;
}

}  // namespace

FolderHold::Holder FolderHold::holder(const std::filesystem::path& folder) {
  struct stat named {};
  if (::stat(folder.c_str(), &named) != 0) return {};
  std::string locks;
  try {
    // The system's table of the file locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF".
    locks = read_bounded_file("/proc/locks", 16 << 20, "the table of file locks");
  } catch (const FileError&) {
    return {};
  }
  std::string_view rest = locks;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto words = words_of(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A lock waited for is shown with "->" before its kind: it holds nothing.
    if (words.size() < 6 || words[1] != "FLOCK") continue;
    const auto place = words[5];
    const auto first = place.find(':');
    const auto second = place.find(':', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    // Device numbers are hexadecimal and the inode decimal: "08:01:1234" gives major 8, minor 1,
    // inode 1234.
    const long long device_major = whole(place.substr(0, first), 16);
    const long long device_minor = whole(place.substr(first + 1, second - first - 1), 16);
    const long long inode = whole(place.substr(second + 1));
    if (device_major != static_cast<long long>(major(named.st_dev)) ||
        device_minor != static_cast<long long>(minor(named.st_dev)) ||
        inode != static_cast<long long>(named.st_ino)) {
      continue;
    }
    const long long process = whole(words[4]);
    // The first matching line decides. A process id below 1, or one that kill reports gone, names
    // no holder; EPERM means the process exists but belongs to another user.
    if (process < 1 || (::kill(static_cast<pid_t>(process), 0) != 0 && errno != EPERM)) return {};
    return {process, program_of(process)};
  }
  return {};
}

bool FolderHold::holds(const std::filesystem::path& folder) const {
  struct stat locked {
  }, named{};
  // Equal device and inode mean the name still leads to the folder that was locked, not to one put
  // in its place.
  return held() && ::fstat(descriptor_.get(), &locked) == 0 &&
         ::stat(folder.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
         locked.st_ino == named.st_ino;
}

}  // namespace ostrel

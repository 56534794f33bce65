/*
 * Scans /proc for this user's processes whose command line ends with given words, ends a process
 * or the group it leads, and reads the end of a program's error file. Error folders are kept in
 * one process-wide set under one mutex, so making one, removing one and removing all never
 * interleave. find_processes reads each command line through command_words and tests it with runs;
 * end_process_group polls still_there through ends_within.
 */
#include "platform/process/process_control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "platform/posix/posix_helpers.h"

namespace ostrel::platform {

namespace fs = std::filesystem;

namespace {

constexpr auto kLook = std::chrono::milliseconds(10);
// How many bytes from a file's end last_line_of searches for its last line, whatever `most` is.
constexpr std::size_t kTailBytes = 4096;

// Returns the words of a process's command line; empty when it cannot be read (a process
// that ends while it is read fails the read: it runs nothing any more).
std::vector<std::string> command_words(const fs::path& entry) {
  std::string text;
  const UniqueFd file(::open((entry / "cmdline").c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return {};
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    // Each word in cmdline ends with a NUL; a last word without one is taken up to the end of the
    // text.
    const size_t end = text.find('\0', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

bool runs(const std::vector<std::string>& line, const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string program = fs::path(words[0]).filename().string();
  // Only i = line.size() - words.size() passes both checks, so the words must end the command
  // line: {"/usr/bin/python3", "/opt/tool.py", "--run"} matches {"tool.py", "--run"} at i 1, by
  // the file name of that word.
  for (size_t i = 0; i + words.size() <= line.size(); ++i) {
    if (fs::path(line[i]).filename().string() != program) continue;
    if (line.size() - i != words.size()) continue;
    if (std::equal(words.begin() + 1, words.end(), line.begin() + static_cast<long>(i) + 1)) {
      return true;
    }
  }
  return false;
}

// Returns true while the process, or any process of the group it leads, is there.
bool still_there(pid_t id, bool group) {
  // Signal 0 only tests; the negative id names the group, so members still running count even when
  // the leader has gone.
  if (group && ::kill(-id, 0) == 0) return true;
  // EPERM means the process exists but may not be signalled, so it is still there.
  return ::kill(id, 0) == 0 || errno == EPERM;
}

bool ends_within(pid_t id, bool group, std::chrono::milliseconds grace) {
  const auto until = std::chrono::steady_clock::now() + grace;
  while (still_there(id, group)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kLook);
  }
  return true;
}

}  // namespace

std::vector<pid_t> find_processes(const std::vector<std::string>& words) {
  std::vector<pid_t> found;
  std::error_code error;
  const uid_t user = ::geteuid();
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t id = 0;
    const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), id);
    // Only entries named by a whole positive number are processes; others, such as "self", are
    // skipped here.
    if (failed != std::errc() || end != name.data() + name.size() || id <= 0) continue;
    struct stat status {};
    if (::stat(entry.path().c_str(), &status) != 0 || status.st_uid != user) continue;
    if (runs(command_words(entry.path()), words)) found.push_back(id);
  }
  return found;
}

EndResult end_process_group(pid_t id, std::chrono::milliseconds grace) {
  if (id <= 0 || !still_there(id, false)) return EndResult::not_found;
  // The group is signalled only when the process leads it, that is when its group id is its own
  // id.
  const bool group = ::getpgid(id) == id;
  const pid_t target = group ? -id : id;
  ::kill(target, SIGTERM);
  ::kill(target, SIGCONT);  // a stopped process takes its SIGTERM only once it goes on
  // A second wait after SIGKILL bounds the whole call at about twice grace.
  if (!ends_within(id, group, grace)) {
    ::kill(target, SIGKILL);
    ends_within(id, group, grace);
  }
  return EndResult::ended;
}

namespace {

// The error folders this process has made and not removed.
struct ErrorFolders {
  std::mutex mutex;
  std::set<fs::path> made;
};

ErrorFolders& error_folders() {
  static ErrorFolders* const folders = new ErrorFolders;  // outlives every owner
  return *folders;
}

void remove_folder(const fs::path& folder) {
  // A program being started may put a file in it meanwhile: the second pass takes it.
  std::error_code error;
  // Errors are ignored: a folder that still cannot be removed stays on disk, and its caller
  // forgets it anyway.
  for (int pass = 0; pass < 2 && fs::exists(folder, error); ++pass) fs::remove_all(folder, error);
}

}  // namespace

fs::path make_error_folder(std::string_view stem) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (temporary / (std::string(stem) + "-XXXXXX")).string();
  ErrorFolders& folders = error_folders();
  // The lock spans mkdtemp and the insert, so remove_error_folders cannot run between them and
  // leave a made folder unrecorded.
  const std::lock_guard guard(folders.mutex);
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the folder made.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  folders.made.insert(pattern);
  return pattern;
}

void remove_error_folder(const fs::path& folder) {
  if (folder.empty()) return;
  ErrorFolders& folders = error_folders();
  const std::lock_guard guard(folders.mutex);
  remove_folder(folder);
  folders.made.erase(folder);
}

void remove_error_folders() {
  ErrorFolders& folders = error_folders();
  const std::lock_guard guard(folders.mutex);
  for (const fs::path& folder : folders.made) remove_folder(folder);
  folders.made.clear();
}

std::string tail_of(const fs::path& file, std::size_t most) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  const auto wanted = static_cast<std::streamoff>(most);
  // A file no longer than most is read whole; with a size of 10000 and most 4096, reading starts
  // at 5904.
  in.seekg(size > wanted ? size - wanted : 0);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string last_line_of(const fs::path& file, std::size_t most) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  const std::streamoff from = size > static_cast<std::streamoff>(kTailBytes)
                                  ? size - static_cast<std::streamoff>(kTailBytes)
                                  : 0;
  in.seekg(from);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Trailing line ends and spaces go first, so "oops\n\n" gives "oops" rather than an empty last
  // line.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  // Either \r or \n ends a line: "a\rb" gives "b".
  const size_t start = text.find_last_of("\r\n");
  std::string line = start == std::string::npos ? text : text.substr(start + 1);
  if (line.size() > most) line.resize(most);
  return line;
}

}  // namespace ostrel::platform

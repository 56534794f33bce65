/*
 * Gives tests fixture and program paths, temporary folders, whole-file and folder-tree reads, and
 * a runner for child processes. run_program spawns the program with pipes for its three standard
 * streams. Then exchange writes the input and reads both outputs under poll until each reaches end
 * of file, and the child is reaped. run_program_signalled only adds preload variables to this
 * process's environment, which the child inherits because run_program passes environ.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/scoped_environment.h"

extern char** environ;

namespace ostrel::test {

std::filesystem::path data_path(std::string_view relative) {
  const char* root = std::getenv("OSTREL_TEST_DATA");
  std::filesystem::path base = root ? root : OSTREL_TEST_DATA_DIR;
  // An empty relative name returns the base itself, since base / "" would add a trailing
  // separator.
  return relative.empty() ? base : base / relative;
}

std::filesystem::path program_path(std::string_view name) {
  const char* bin = std::getenv("OSTREL_BIN");
  return std::filesystem::path(bin ? bin : OSTREL_BIN_DIR) / name;
}

std::vector<std::pair<std::string, std::string>> scarce_resources(const std::string& shortages) {
  // The pairs are meant for a ScopedEnvironment. This LD_PRELOAD replaces any value already set
  // rather than adding to it.
  return {{"LD_PRELOAD", OSTREL_SCARCE_RESOURCES_LIBRARY}, {"OSTREL_SCARCE", shortages}};
}

int process_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A link that cannot be read yields an empty path and is not counted.
    count += std::filesystem::read_symlink(entry.path(), error) == "anon_inode:[pidfd]" ? 1 : 0;
  }
  return count;
}

std::filesystem::path installed_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const auto candidate = std::filesystem::path(folder) / name;
    // Empty PATH entries are skipped rather than taken as the current folder.
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "scratch-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read '" << path.string() << "'";
    // An unreadable file returns the same empty string as an empty file. Only the added failure
    // tells them apart.
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> folder_tree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  // For example, a folder holding sub/a.txt with the bytes x maps to {"sub": "/", "sub/a.txt":
  // "x"}.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    found[std::filesystem::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "/" : read_file(entry.path());
  return found;
}

std::set<std::string> changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : before)
    if (const auto at = after.find(name); at == after.end() || at->second != bytes)
      names.insert(name);
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names.insert(name);
  return names;
}

std::vector<std::filesystem::path> entries_starting_with(const std::filesystem::path& folder,
                                                         std::string_view prefix) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  return found;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write '" << path.string() << "'";
}

namespace {

// Feeds standard input and drains both outputs together, so that neither side blocks.
void exchange(int in_fd, int out_fd, int err_fd, std::string_view input, ProgramResult& result) {
  size_t written = 0;
  // With no input the write end closes at once, so a child reading standard input sees end of file
  // instead of waiting.
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  // The loop ends only when both outputs are closed. Input still pending then is dropped by
  // closing its end after the loop.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t k = ::write(in_fd, input.data() + written, input.size() - written);
        if (k > 0) written += static_cast<size_t>(k);
        // A partial write advances written, and poll offers the end again until all bytes are in.
        // A write error, such as EPIPE once the child closed its input, stops the feeding.
        if (k < 0 || written == input.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t k = ::read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      if (k > 0) {
        sink.append(buffer, static_cast<size_t>(k));
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

ProgramResult run_program(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          std::string_view standard_input,
                          const std::filesystem::path& working_folder) {
  ProgramResult result;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps every pipe end out of the child except the copies dup2 makes as 0, 1 and 2. A
  // child holding a write end of its own output pipe would keep the reads from ever seeing end of
  // file.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make pipes";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  const std::string folder = working_folder.string();
  // The folder change happens only in the child, so the test's own current folder stays as it was.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The program starts with the stop signals in their usual state, whatever the test's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&signals, signal);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, words[0].c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // posix_spawn returns an error number instead of setting errno, e.g. EAGAIN for a program
  // refused under the scarce_resources preload.
  if (spawned != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ADD_FAILURE() << "cannot start '" << words[0] << "'";
    return result;
  }
  ::signal(SIGPIPE, SIG_IGN);
  exchange(in_pipe[1], out_pipe[0], err_pipe[0], standard_input, result);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // For example, a child ended by SIGTERM gives exit_code -1 and signal 15, and one that exits
  // with 3 gives 3 and 0.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

ProgramResult run_program_signalled(const std::string& moment, const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments,
                                    std::string_view standard_input,
                                    const std::filesystem::path& working_folder) {
  // The variables stay in this process's environment only for this call. The child inherits them
  // through environ, and the guard restores them on return.
  const ScopedEnvironment signalled{
      {{"LD_PRELOAD", OSTREL_SIGNAL_MID_RUN_LIBRARY}, {"OSTREL_SIGNAL_MID_RUN", moment}}};
  return run_program(program, arguments, standard_input, working_folder);
}

std::string without_cr(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped, so "a\r\nb\rc" becomes "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

}  // namespace ostrel::test

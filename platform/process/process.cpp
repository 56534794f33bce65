#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern "C" {
#include <sys/pidfd.h>  // Debian 12's glibc declares pidfd_open() without C linkage
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/posix/process_shortage.h"

extern char** environ;

namespace ostrel::platform {

namespace {

std::string error_text(int error) { return std::system_category().message(error); }

// How often a handle without a process descriptor looks whether its process has ended.
constexpr auto kLook = std::chrono::milliseconds(10);

UniqueFd open_process_descriptor(pid_t id) { return UniqueFd(::pidfd_open(id, 0)); }

void note_status(ExitRecord& exit, int status) {
  exit.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                      : 255;
  exit.ended = true;
}

// Reaps the program when it has ended, for a record without a reaper of its own.
void reap_if_ended(pid_t id, ExitRecord& exit) {
  const std::lock_guard guard(exit.reaping);
  if (exit.ended) return;
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(id, &status, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == id) {
    note_status(exit, status);
  } else if (reaped < 0) {
    exit.status = -1;  // reaped by something else: it has ended, how is not known
    exit.ended = true;
  }
}

// The programs started without a reaper thread (none to spare) that have not been seen to
// end: whoever holds a handle may have dropped it, so they are looked at on every start and
// by reap_ended_programs().
struct Unreaped {
  std::mutex mutex;
  std::vector<std::pair<pid_t, std::shared_ptr<ExitRecord>>> programs;
};

Unreaped& unreaped() {
  static Unreaped* const list = new Unreaped;  // left alive for threads still at work at exit
  return *list;
}

// Nobody waits for a detached program, and the system's first process may not reap
// orphans: a thread of our own waits for each started program, so none stays a zombie,
// and keeps how it ended.
void reap_when_ended(pid_t id, const std::shared_ptr<ExitRecord>& exit) {
  exit->reaper = true;
  try {
    std::thread([id, exit] {
      int status = 0;
      while (::waitpid(id, &status, 0) < 0) {
        if (errno != EINTR) {
          exit->status = -1;
          exit->ended = true;
          return;
        }
      }
      note_status(*exit, status);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: its handle or reap_ended_programs() reaps it.
    exit->reaper = false;
    auto& list = unreaped();
    const std::lock_guard guard(list.mutex);
    list.programs.emplace_back(id, exit);
  }
}

// Opens a file that a program's output goes to, created or emptied; its name on failure.
UniqueFd open_output(const std::filesystem::path& file) {
  return UniqueFd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

// The file actions and attributes of a spawn, released on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// A session of its own, every signal at its default, none blocked: the program starts as
// if from a fresh login, whatever this program does with its signals (a program that ignores
// SIGXFSZ to see a write past the file-size limit fail does not hand that on).
void detach(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGXFSZ}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

bool ProcessHandle::seen_ended() const {
  if (exit_) {
    if (!exit_->reaper) reap_if_ended(id_, *exit_);
    return exit_->ended;
  }
  return ::kill(id_, 0) != 0 && errno == ESRCH;
}

WaitResult ProcessHandle::wait(std::chrono::milliseconds timeout) const {
  const auto limit = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int wait_ms = -1;
    if (timeout.count() >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          limit - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
    }
    if (!descriptor_) {
      if (seen_ended()) return WaitResult::ended;
      if (wait_ms == 0) return WaitResult::still_running;
      std::this_thread::sleep_for(
          wait_ms < 0 ? kLook : std::min(kLook, std::chrono::milliseconds(wait_ms)));
      continue;
    }
    pollfd watched{descriptor_.get(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, wait_ms);
    if (ready > 0) return WaitResult::ended;
    if (ready == 0) return WaitResult::still_running;
    if (errno != EINTR) return WaitResult::failed;
  }
}

std::optional<int> ProcessHandle::exit_status() const {
  if (!exit_ || !seen_ended()) return std::nullopt;
  return exit_->status.load();
}

std::optional<int> ProcessHandle::exit_status_within(std::chrono::milliseconds wait) const {
  const auto until = std::chrono::steady_clock::now() + wait;
  std::optional<int> status = exit_status();
  while (!status && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = exit_status();
  }
  return status;
}

void reap_ended_programs() {
  auto& list = unreaped();
  const std::lock_guard guard(list.mutex);
  std::erase_if(list.programs, [](const auto& program) {
    reap_if_ended(program.first, *program.second);
    return program.second->ended.load();
  });
}

Result<StartedProcess> start_process(const ProcessStart& start) {
  reap_ended_programs();
  if (start.arguments.empty() || start.arguments.front().empty()) {
    return Failure("no program to start");
  }
  const std::string& program = start.arguments.front();
  for (const auto& argument : start.arguments) {
    if (argument.find('\0') != std::string::npos) {
      return Failure("cannot start '" + program + "': an argument holds a NUL character");
    }
  }

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The files are opened here, so that one that cannot be written is reported by name.
  UniqueFd output;
  UniqueFd errors;
  for (const auto& [file, descriptor, target] :
       {std::tuple{&start.output_file, &output, STDOUT_FILENO},
        std::tuple{&start.error_file, &errors, STDERR_FILENO}}) {
    if (file->empty()) {
      posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", O_WRONLY, 0);
      continue;
    }
    *descriptor = open_output(*file);
    if (!*descriptor) return Failure("cannot write '" + file->string() + "': " + error_text(errno));
    posix_spawn_file_actions_adddup2(&setup.actions, descriptor->get(), target);
  }
  if (start.kept_open && *start.kept_open) {
    // A descriptor duplicated onto its own number loses its close-on-exec flag in the
    // program only.
    const int kept = start.kept_open->get();
    posix_spawn_file_actions_adddup2(&setup.actions, kept, kept);
  }
  if (!start.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, start.working_folder.c_str());
  }
  detach(setup.attributes);

  std::vector<char*> words;
  for (const auto& argument : start.arguments) words.push_back(const_cast<char*>(argument.c_str()));
  words.push_back(nullptr);
  pid_t id = 0;
  if (const int error = ::posix_spawnp(&id, program.c_str(), &setup.actions, &setup.attributes,
                                       words.data(), environ)) {
    std::string where;
    if (!start.working_folder.empty()) where = " in '" + start.working_folder.string() + "'";
    return not_started<StartedProcess>("cannot start '" + program + "'" + where + ": ", error);
  }

  // The descriptor is taken before the reaper may reap, so it names this very program.
  UniqueFd descriptor = open_process_descriptor(id);
  auto exit = std::make_shared<ExitRecord>();
  reap_when_ended(id, exit);
  StartedProcess started;
  started.process_id = id;
  started.handle.emplace(id, std::move(descriptor), std::move(exit));
  return started;
}

std::optional<ProcessHandle> open_process(pid_t id) {
  if (id <= 0) return std::nullopt;
  UniqueFd descriptor = open_process_descriptor(id);
  if (!descriptor && (errno == ESRCH || (::kill(id, 0) != 0 && errno == ESRCH))) {
    return std::nullopt;
  }
  return ProcessHandle(id, std::move(descriptor));
}

Result<CommandOutcome> start_and_wait(const ProcessStart& start, const BoundedWait& wait,
                                      const std::function<void()>& after_each_wait) {
  const auto started = start_process(start);
  if (!started) return started.failure();
  for (int round = 0; round < wait.count; ++round) {
    const WaitResult waited = started->handle->wait(wait.each);
    const int wait_error = errno;
    if (after_each_wait) after_each_wait();
    if (waited == WaitResult::ended) return CommandOutcome::ended;
    if (waited == WaitResult::failed) {
      return Failure("cannot wait for '" + start.arguments.front() +
                     "': " + error_text(wait_error));
    }
  }
  return CommandOutcome::still_running;
}

}  // namespace ostrel::platform

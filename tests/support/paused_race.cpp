/*
 * Starts two programs with fork and execve and orders them with three pipes. The first runs with a
 * preloaded library that, at the chosen moment, writes to its descriptor 3 and waits to read from
 * descriptor 4. The parent waits on that signal, then starts the second and reads its output until
 * the waiting text appears. It then releases the first, drains the second, reaps both and collects
 * their output. Only the second's standard output is a pipe, because it must be watched live; the
 * other streams go to memory files that are read once the programs have ended.
 */
#include "support/paused_race.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ostrel::test {
namespace {

// The words of a program call and of an environment, ready for execve before the fork.
struct Exec {
  // Everything is built before the fork, so the child only hands ready pointer arrays to execve.
  // argv and envp point into words and environment, so those vectors must not be resized
  // afterwards.
  std::vector<std::string> words, environment;
  std::vector<char*> argv, envp;

  Exec(const ProgramCall& call, const std::vector<std::string>& extra) {
    words.push_back(call.program.string());
    words.insert(words.end(), call.arguments.begin(), call.arguments.end());
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), extra.begin(), extra.end());
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

// Starts the program with the descriptors given as its 0 to 4 (-1: /dev/null for 0, none
// else), in the folder, with the stop signals in their usual state.
pid_t start(Exec& exec, const std::filesystem::path& folder, const int (&fds)[5]) {
  const std::string where = folder.string();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Each source out of the way of the targets first, so that none is overwritten early.
  int moved[5];
  for (int target = 0; target < 5; ++target) {
    const int source = fds[target] >= 0 ? fds[target]
                       : target == 0    ? ::open("/dev/null", O_RDONLY)
                                        : -1;
    // F_DUPFD returns the lowest free descriptor at or above 100, out of the range 0 to 4 that the
    // dup2 calls below overwrite.
    moved[target] = source >= 0 ? ::fcntl(source, F_DUPFD, 100) : -1;
  }
  // dup2 leaves the new descriptor without close-on-exec, so the O_CLOEXEC pipes and memory files
  // survive execve only at the numbers 0 to 4.
  for (int target = 0; target < 5; ++target)
    if (moved[target] >= 0) ::dup2(moved[target], target);
  // Both the blocked mask and ignored dispositions carry over through execve. Without this reset
  // the child would keep the SIGPIPE that the parent ignores.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) ::signal(signal, SIG_DFL);
  // Status 126 means the folder could not be entered and 127 means execve failed, so the two cases
  // can be told apart in exit_code.
  if (::chdir(where.c_str()) != 0) ::_exit(126);
  ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
  ::_exit(127);
}

int memory_file() { return ::memfd_create("race-output", MFD_CLOEXEC); }

// The child's writes leave the shared file offset at the end, so the read starts again from the
// beginning. The descriptor is closed afterwards.
std::string contents(int fd) {
  std::string text;
  char buffer[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// waitpid is retried when a signal interrupts it. exit_code is -1 when the program was killed by a
// signal, and signal is 0 when it exited normally.
void finish(pid_t pid, ProgramResult& result) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

RaceResult run_second_while_first_held(const std::string& moment, const ProgramCall& first,
                                       const ProgramCall& second, std::string_view waiting_text,
                                       const std::filesystem::path& working_folder) {
  RaceResult race;
  int held[2], go[2], second_out[2];
  // With close-on-exec, neither program keeps another's pipe ends. If the first child held the
  // write end of second_out, the reads below would never see its end while the first waits for go.
  if (::pipe2(held, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0 ||
      ::pipe2(second_out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make pipes";
    return race;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // The first, at its moment, says so on descriptor 3 and waits for a word on descriptor 4.
  Exec first_exec(
      first, {"LD_PRELOAD=" OSTREL_SIGNAL_MID_RUN_LIBRARY, "OSTREL_SIGNAL_MID_RUN=" + moment + ":0",
              "OSTREL_MID_RUN_COMMAND=echo >&3; read word <&4"});
  Exec second_exec(second, {});
  const int first_out = memory_file(), first_err = memory_file(), second_err = memory_file();
  const pid_t first_pid =
      start(first_exec, working_folder, {-1, first_out, first_err, held[1], go[0]});
  ::close(held[1]);
  ::close(go[0]);
  char byte = 0;
  race.first_paused = ::read(held[0], &byte, 1) == 1;  // nothing: it ended before its moment
  ::close(held[0]);

  const pid_t second_pid =
      start(second_exec, working_folder, {-1, second_out[1], second_err, -1, -1});
  ::close(second_out[1]);
  char buffer[4096];
  // The search runs over all the text gathered so far, so waiting text split across two reads is
  // still found.
  for (ssize_t got; race.second.out.find(waiting_text) == std::string::npos &&
                    (got = ::read(second_out[0], buffer, sizeof buffer)) > 0;)
    race.second.out.append(buffer, static_cast<std::size_t>(got));
  race.second_waited = race.second.out.find(waiting_text) != std::string::npos;
  // The newline completes the `read word <&4` that holds the first run.
  if (::write(go[1], "\n", 1) != 1) ADD_FAILURE() << "cannot let the first run go on";
  ::close(go[1]);
  // This reads the rest of the second's output until it closes its standard output.
  for (ssize_t got; (got = ::read(second_out[0], buffer, sizeof buffer)) > 0;)
    race.second.out.append(buffer, static_cast<std::size_t>(got));
  ::close(second_out[0]);

  finish(first_pid, race.first);
  finish(second_pid, race.second);
  // The memory files are read only after both programs have been reaped, so their output is
  // complete.
  race.first.out = contents(first_out);
  race.first.err = contents(first_err);
  race.second.err = contents(second_err);
  return race;
}

}  // namespace ostrel::test

/*
 * Opens a pipe on another computer by starting ssh with one end of a socket pair as its standard
 * input and output, then reading the relay's hand-over from the other end. `ssh_relay_command`
 * builds the words, `spawn_carrier` starts ssh, and `open_remote_pipe` waits for the hand-over
 * byte until the wait plus the setup allowance. On any failure it closes its end and reaps ssh
 * through `end_carrier`. On success the caller holds the socket and the process id, and calls
 * `end_carrier` once it has closed the socket.
 */
#include "platform/pipe_transport/remote_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/pipe_transport/system_errors.h"
#include "platform/posix/process_shortage.h"

namespace ostrel::platform {

namespace {

// Waits a little for ssh to end by itself after its input closed, then ends it.
constexpr auto carrier_grace = std::chrono::milliseconds(500);

// Starts ssh; returns its process id, or -1 with `error` set.
pid_t spawn_carrier(const std::vector<std::string>& words, int socket, const ShellErrors& errors,
                    int& error) {
  // Both standard input and standard output become copies of the same socket end, so the relay
  // reads and writes one stream.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, socket, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, socket, STDOUT_FILENO);
  // What ssh and the remote shell print is the owner's to report.
  errors.give_to(actions);
  pid_t pid = -1;
  // Returns the error number of the spawn, not errno, and sets `pid` only on success.
  error = spawn_helper(words, actions, pid);
  posix_spawn_file_actions_destroy(&actions);
  return error != 0 ? -1 : pid;
}

}  // namespace

std::vector<std::string> ssh_relay_command(const PipeAddress& address,
                                           std::chrono::milliseconds wait,
                                           const PipeOptions& options) {
  // Rounds up to whole seconds, e.g. 1500 ms gives 2. A zero or negative allowance becomes 1, so
  // ssh never gets ConnectTimeout=0.
  const auto connect_seconds =
      std::chrono::ceil<std::chrono::seconds>(options.remote_setup_allowance).count();
  std::vector<std::string> words =
      ssh_words(options.ssh_program, connect_seconds > 0 ? connect_seconds : 1, address.host);
  // Each remote word is quoted because ssh hands the command to a remote shell. The wait goes as
  // its millisecond count, e.g. "-1" for no limit.
  for (const auto& word : options.relay_command) words.push_back(quoted_for_shell(word));
  words.push_back(quoted_for_shell(address.name));
  words.push_back(quoted_for_shell(std::to_string(wait.count())));
  return words;
}

OpenResult open_remote_pipe(const PipeAddress& address, std::chrono::milliseconds wait,
                            const PipeOptions& options, UniqueFd& socket, pid_t& carrier,
                            ShellErrors& shell_errors) {
  // The host is checked before anything is started.
  if (!is_safe_host_name(address.host)) return {system_error::bad_netpath, true};
  int ends[2];
  // Close-on-exec keeps both ends out of ssh except through the dup2 copies, which do not inherit
  // the flag.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return {system_error::from_errno(errno), true};
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  shell_errors.open();
  int spawn_error = 0;
  const pid_t pid = spawn_carrier(ssh_relay_command(address, wait, options), theirs.get(),
                                  shell_errors, spawn_error);
  // Our copy of ssh's end must close. Otherwise, when ssh exits, reads on `ours` would never see
  // end of file and would wait out the whole deadline.
  theirs.reset();
  // An ssh that could not start for lack of processes says nothing of the other computer.
  if (pid < 0 && is_process_shortage(spawn_error)) return {system_error::no_proc_slots, true};
  if (pid < 0) return {system_error::bad_netpath, true};

  // The relay answers after its own wait; ours adds the time for ssh to get there.
  const auto limit =
      wait.count() < 0 ? Deadline::max() : deadline_after(wait + options.remote_setup_allowance);
  std::uint8_t handover = 0;
  int code = receive_exact(ours.get(), {&handover, 1}, limit);
  OpenResult result{system_error::success, false};
  // ssh or the relay closed the socket without sending a byte.
  if (code == system_error::broken_pipe) {
    result = {system_error::bad_netpath, true};
  } else if (code != system_error::success) {
    result = {code, true};
  } else if (handover == handover_refused) {
    std::uint8_t number[frame_header_size];
    code = receive_exact(ours.get(), number, limit);
    const int failure =
        code == system_error::success
            ? static_cast<int>(frame_length(std::span<const std::uint8_t, 4>(number)))
            : system_error::bad_netpath;
    // The second field is true only for file_not_found, sem_timeout and bad_netpath. Other codes
    // the relay sends, such as pipe_busy, give false.
    result = {failure, failure == system_error::file_not_found ||
                           failure == system_error::sem_timeout ||
                           failure == system_error::bad_netpath};
  } else if (handover != handover_accepted) {
    result = {system_error::bad_netpath, true};
  }
  // The socket closes first so that ssh sees its input end and can exit within the grace period
  // before `end_carrier` signals it.
  if (result.code != system_error::success) {
    ours.reset();
    end_carrier(pid);
    return result;
  }
  socket = std::move(ours);
  carrier = pid;
  return result;
}

void end_carrier(pid_t carrier) {
  // Zero and negative ids are passed over, since kill and waitpid would reach a whole process
  // group or every process.
  if (carrier <= 0) return;
  const auto until = std::chrono::steady_clock::now() + carrier_grace;
  int status = 0;
  // Polls every 2 ms for up to 500 ms. It returns once ssh is reaped or waitpid fails for a reason
  // other than EINTR, e.g. ECHILD when it was already reaped.
  while (std::chrono::steady_clock::now() < until) {
    const pid_t done = ::waitpid(carrier, &status, WNOHANG);
    if (done == carrier || (done < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(carrier, SIGTERM);
  // Blocks until ssh ends after SIGTERM, retrying when a signal interrupts the wait.
  while (::waitpid(carrier, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace ostrel::platform

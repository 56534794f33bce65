/*
 * Starts a program on another computer, or asks whether a process runs there or ends it, each
 * through ssh with one shell command line. Each action builds the ssh words and hands them to
 * run_ssh, which spawns ssh with its output on a pipe and its standard error in a ShellErrors
 * file, reads until ssh ends or the connect time-out plus answer_allowance passes, and reaps ssh.
 * The first printed line is the answer: a process id for a start, a state word otherwise. A start
 * on this computer goes to start_process instead.
 */
#include "platform/process/remote_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "platform/pipe_transport/pipe_names.h"
#include "platform/posix/posix_helpers.h"
#include "platform/posix/process_shortage.h"
#include "platform/posix/shell_errors.h"
#include "platform/process/remote_shell_words.h"

namespace ostrel::platform {

namespace {

// ssh answers at once once connected; this much more than the connect time-out is allowed.
constexpr auto answer_allowance = std::chrono::seconds(15);
// The remote shell's exit code when the program is not found there.
constexpr int program_not_found = 127;

bool same_name_case_blind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, A becoming a by adding 32; every other byte must match
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Returns the shell command that prints the word: the word as it stands when it is letters
// only, else quoted.
std::string echo_word(std::string_view word) {
  const bool letters =
      word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
      std::string_view::npos;
  return "echo " + (letters ? std::string(word) : quoted_for_shell(word));
}

// The command line for the remote shell: go to the folder, check that the program is
// there, start it in the background and print its process id.
std::string remote_shell_command(const ProcessStart& start) {
  std::string command;
  if (!start.working_folder.empty()) {
    // A folder that cannot be entered ends the shell with exit code 1, which start_process_on
    // reports as "(exit code 1)".
    command += "cd -- " + quoted_for_shell(start.working_folder.string()) + " || exit 1; ";
  }
  const std::string program = quoted_for_shell(start.arguments.front());
  // The program is checked before it is started, since once it runs in the background its failure
  // to start no longer reaches this side; 127 is then the exit code.
  command +=
      "command -v " + program + " >/dev/null || exit " + std::to_string(program_not_found) + "; ";
  for (const auto& argument : start.arguments) command += quoted_for_shell(argument) + " ";
  const std::string output =
      start.output_file.empty() ? "/dev/null" : quoted_for_shell(start.output_file.string());
  const std::string errors =
      start.error_file.empty() ? "/dev/null" : quoted_for_shell(start.error_file.string());
  // & runs the program in the background and $! prints its process id, the one line
  // start_process_on parses; its streams are redirected away from ssh, so the session can end
  // while it runs.
  command += "</dev/null >" + output + " 2>" + errors + " & echo $!";
  return command;
}

// Runs ssh and collects what it prints until it ends or the time is up; returns the exit
// code (-1 when it did not end by itself). What it prints on its standard error goes to
// `shell_errors` when one is given, and nowhere else.
int run_ssh(const std::vector<std::string>& words, std::chrono::steady_clock::duration limit,
            std::string& printed, int& start_error, std::string* shell_errors) {
  ShellErrors errors;
  // Without a place for the text the file is never made, and give_to sends ssh's standard error to
  // /dev/null.
  if (shell_errors != nullptr) errors.open();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    start_error = errno;
    return -1;
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
  errors.give_to(actions);
  pid_t ssh = -1;
  start_error = spawn_helper(words, actions, ssh);
  posix_spawn_file_actions_destroy(&actions);
  // Closing this copy of the write end lets read return 0 once ssh, and everything it handed its
  // output to, has closed theirs.
  theirs.reset();
  if (start_error != 0) return -1;

  const auto until = std::chrono::steady_clock::now() + limit;
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd watched{ours.get(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll error other than EINTR stops reading without counting as a time-out, so ssh is then
    // waited for without a signal.
    if (ready <= 0) {
      timed_out = ready == 0;
      break;
    }
    char buffer[256];
    const ssize_t count = ::read(ours.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    // Output past about 4096 bytes is still read but dropped, so ssh never blocks on a full pipe
    // while only the first part is kept.
    if (printed.size() < 4096) printed.append(buffer, static_cast<size_t>(count));
  }
  // The waitpid after it has no limit: the call returns only once ssh has ended, and ssh is never
  // left a zombie.
  if (timed_out) ::kill(ssh, SIGTERM);
  int status = 0;
  while (::waitpid(ssh, &status, 0) < 0 && errno == EINTR) {
  }
  // ssh's standard error is collected after it has ended, so all of it is there, up to its last
  // kMostTaken bytes.
  if (shell_errors != nullptr) *shell_errors += errors.take_new();
  // A time-out or an ssh ended by a signal gives -1; otherwise ssh's own exit code, which is 255
  // for its own errors.
  if (timed_out || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Returns what a failure to run ssh begins with: "cannot run 'ssh': ".
std::string cannot_run_ssh(const RemoteStartOptions& options) {
  return "cannot run '" + options.ssh_program + "': ";
}

// Runs a short command there and returns the first line it printed.
Result<std::string> ask_there(std::string_view computer, const std::string& command,
                              const RemoteStartOptions& options, std::string* shell_errors) {
  if (!is_safe_host_name(computer)) {
    return Failure("'" + std::string(computer) + "' is not a computer name");
  }
  std::vector<std::string> words =
      ssh_words(options.ssh_program, options.connect_timeout.count(), std::string(computer));
  words.push_back(command);
  std::string printed;
  int start_error = 0;
  const int code = run_ssh(words, options.connect_timeout + answer_allowance, printed, start_error,
                           shell_errors);
  if (start_error != 0) return not_started<std::string>(cannot_run_ssh(options), start_error);
  if (code != 0) return Failure("cannot reach '" + std::string(computer) + "'");
  return printed.substr(0, printed.find('\n'));
}

}  // namespace

Result<std::string> process_state_on(std::string_view computer, long long process_id,
                                     const RemoteStartOptions& options, std::string* shell_errors) {
  const std::string id = std::to_string(process_id);
  // kill -0 only tests whether the id exists there; its error text is discarded so that the state
  // word alone is printed.
  return ask_there(computer,
                   "if kill -0 " + id + " 2>/dev/null; then " + echo_word(remote_shell::running) +
                       "; else " + echo_word(remote_shell::not_running) + "; fi",
                   options, shell_errors);
}

Result<std::string> end_process_on(std::string_view computer, long long process_id,
                                   const RemoteStartOptions& options, std::string* shell_errors) {
  const std::string id = std::to_string(process_id);
  // TERM goes to the group (the negative id) and to the single process when that fails; after one
  // second KILL follows the same way, and the stopped word is printed whatever these kills did.
  return ask_there(computer,
                   "if kill -0 " + id + " 2>/dev/null; then kill -TERM -- -" + id +
                       " 2>/dev/null || kill -TERM " + id + "; sleep 1; kill -KILL -- -" + id +
                       " 2>/dev/null || kill -KILL " + id + " 2>/dev/null; " +
                       echo_word(remote_shell::stopped) + "; else " +
                       echo_word(remote_shell::not_running) + "; fi",
                   options, shell_errors);
}

bool is_this_computer(std::string_view computer) {
  return computer.empty() || computer == "." ||
         same_name_case_blind(computer, local_computer_name());
}

std::vector<std::string> ssh_start_command(std::string_view computer, const ProcessStart& start,
                                           const RemoteStartOptions& options) {
  std::vector<std::string> words =
      ssh_words(options.ssh_program, options.connect_timeout.count(), std::string(computer));
  words.push_back(remote_shell_command(start));
  return words;
}

Result<StartedProcess> start_process_on(std::string_view computer, const ProcessStart& start,
                                        const RemoteStartOptions& options,
                                        std::string* shell_errors) {
  // This computer needs no ssh; only this path gives a result with a handle, while a remote start
  // never has one.
  if (is_this_computer(computer)) return start_process(start);
  if (start.arguments.empty() || start.arguments.front().empty()) {
    return Failure("no program to start");
  }
  const std::string& program = start.arguments.front();
  const std::string where = "'" + program + "' on '" + std::string(computer) + "'";
  if (!is_safe_host_name(computer))
    return Failure("cannot start " + where + ": not a computer name");
  for (const auto& argument : start.arguments) {
    if (argument.find('\0') != std::string::npos) {
      return Failure("cannot start " + where + ": an argument holds a NUL character");
    }
  }

  std::string printed;
  int start_error = 0;
  const int code =
      run_ssh(ssh_start_command(computer, start, options),
              options.connect_timeout + answer_allowance, printed, start_error, shell_errors);
  if (start_error != 0) return not_started<StartedProcess>(cannot_run_ssh(options), start_error);
  long long id = 0;
  const auto text = std::string_view(printed).substr(0, printed.find('\n'));
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Success needs exit code 0 and a first line that is a whole positive number: "4321\n" gives
  // 4321, while "4321 x" or an empty line falls through to the exit code checks.
  if (code == 0 && failed == std::errc() && end == text.data() + text.size() && id > 0) {
    StartedProcess started;
    started.process_id = static_cast<pid_t>(id);
    return started;
  }
  if (code == program_not_found)
    return Failure("cannot start " + where + ": no such program there");
  // 255 is the code ssh exits with on its own errors, such as a failed connection; -1 is a
  // time-out or an ssh ended by a signal.
  if (code == 255 || code < 0) return Failure("cannot reach '" + std::string(computer) + "'");
  return Failure("cannot start " + where + " (exit code " + std::to_string(code) + ")");
}

}  // namespace ostrel::platform

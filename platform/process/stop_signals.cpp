/*
 * A signal handler records the first stop signal and writes a byte to a self-pipe; stop_asked and
 * wait_for_stop read that flag or poll the pipe, and end_by_stop_signal, called directly or from
 * the thread of end_at_stop_signals, ends the process by the recorded signal.
 */
#include "platform/process/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/process/process_control.h"

namespace ostrel::platform {

namespace {

// The first stop signal's number, 0 until one comes; later signals leave it as it is.
volatile std::sig_atomic_t asked = 0;
// The self-pipe: the handler writes a byte to its end [1]; end [0] is watched.
int wake_pipe[2] = {-1, -1};

extern "C" void take_stop_signal(int signal) {
  // write may change errno, which the interrupted code could be reading, so it is put back before
  // returning.
  const int saved = errno;
  if (asked == 0) asked = signal;
  const char byte = 1;
  if (::write(wake_pipe[1], &byte, 1) < 0) {
    // The pipe is full: a byte is waiting already.
  }
  errno = saved;
}

bool install() {
  // When the pipe cannot be made, no handler is installed; non-blocking keeps the handler from
  // stalling on a full pipe.
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = take_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return true;
}

}  // namespace

// The static makes install run once; later calls do nothing.
void catch_stop_signals() { [[maybe_unused]] static const bool caught = install(); }

bool stop_asked() { return asked != 0; }

int stop_signal() { return asked; }

int stop_descriptor() { return wake_pipe[0]; }

bool wait_for_stop(int milliseconds) {
  if (stop_asked() || wake_pipe[0] < 0) {
    if (!stop_asked() && milliseconds > 0) ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
    return stop_asked();
  }
  pollfd watched{wake_pipe[0], POLLIN, 0};
  ::poll(&watched, 1, milliseconds);
  return stop_asked();
}

void end_by_stop_signal() {
  remove_error_folders();
  const int signal = stop_signal() != 0 ? stop_signal() : SIGTERM;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // Reached only if the raised signal does not end the process.
  std::_Exit(128 + signal);
}

void end_at_stop_signals(std::function<void(std::string_view signal)> say) {
  catch_stop_signals();
  if (stop_descriptor() < 0) return;
  std::thread([say = std::move(say)] {
    while (!wait_for_stop(-1)) {
    }
    const char* name = ::sigabbrev_np(stop_signal());
    if (say) say(std::string("SIG") + (name != nullptr ? name : "?"));
    end_by_stop_signal();
  }).detach();
}

}  // namespace ostrel::platform

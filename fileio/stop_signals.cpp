#include "fileio/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace ostrel::stop_signals {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Set once by catch_signals() before its thread starts, read-only afterwards (also by a
// forked child, which may call nothing that is not async-signal-safe).
std::atomic<bool> installed{false};
sigset_t caught_set{};
int wake_pipe[2] = {-1, -1};  // its thread writes a byte to [1]; [0] is watched
std::atomic<int> taken{0};

void take_signals(std::function<void(int)> at_stop) {
  int signal = 0;
  while (::sigwait(&caught_set, &signal) != 0) {
  }
  taken = signal;
  const char byte = 1;
  if (::write(wake_pipe[1], &byte, 1) < 0) {
    // The pipe is full: a byte is waiting already.
  }
  if (at_stop) at_stop(signal);
}

void close_wake_pipe() {
  for (int& end : wake_pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace

bool catch_signals(std::function<void(int signal)> at_stop) {
  if (installed.exchange(true)) throw std::logic_error("the stop signals are caught already");
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kStopSignals) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, signal);
  }
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (sigisemptyset(&signals) == 1) return true;  // each one stays ignored: none can come
  caught_set = signals;
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    std::thread(take_signals, std::move(at_stop)).detach();
  } catch (const std::system_error&) {
    // Without the thread nothing would take them: they keep their default action.
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    sigemptyset(&caught_set);
    close_wake_pipe();
    return false;
  }
  return true;
}

bool stop_asked() {
  if (taken != 0) return true;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (const int signal : kStopSignals)
    if (sigismember(&caught_set, signal) == 1 && sigismember(&pending, signal) == 1) return true;
  return false;
}

int stop_signal() { return taken; }

int stop_descriptor() { return wake_pipe[0]; }

bool wait_for_stop(int milliseconds) {
  if (stop_asked()) return true;
  if (wake_pipe[0] < 0) {
    // Not caught: a stop signal ends the program by itself.
    if (milliseconds < 0) {
      for (;;) ::pause();
    }
    ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
    return stop_asked();
  }
  pollfd watched{wake_pipe[0], POLLIN, 0};
  ::poll(&watched, 1, milliseconds);
  return stop_asked();
}

std::string signal_name(int signal) {
  const char* name = ::sigabbrev_np(signal);
  return std::string("SIG") + (name != nullptr ? name : "?");
}

void end_by(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void in_forked_child() noexcept {
  // The signals caught were never given a handler: unblocked, they are at their default
  // action again; those ignored at the start stay ignored.
  ::pthread_sigmask(SIG_UNBLOCK, &caught_set, nullptr);
}

}  // namespace ostrel::stop_signals

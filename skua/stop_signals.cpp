#include "skua/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace ostrel::skua {

namespace {

volatile std::sig_atomic_t asked = 0;
// The self-pipe: the handler writes a byte to its end [1]; end [0] is watched.
int wake_pipe[2] = {-1, -1};

extern "C" void take_stop_signal(int) {
  const int saved = errno;
  asked = 1;
  const char byte = 1;
  if (::write(wake_pipe[1], &byte, 1) < 0) {
    // The pipe is full: a byte is waiting already.
  }
  errno = saved;
}

bool install() {
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = take_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return true;
}

}  // namespace

void catch_stop_signals() { [[maybe_unused]] static const bool caught = install(); }

bool stop_asked() { return asked != 0; }

int stop_descriptor() { return wake_pipe[0]; }

}  // namespace ostrel::skua

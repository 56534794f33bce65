/*
 * Ends Heron at a stop signal through one end path, guarded by a mutex that stays locked for good,
 * a flag by which the program's own thread claims the end, and a short wait for the signal number.
 */
#include "heron/program/stop_signal_end.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "fileio/stop_signals.h"
#include "platform/process/process_control.h"

namespace ostrel::heron {

namespace {

std::mutex& ending() {
  static std::mutex mutex;
  return mutex;
}

std::atomic<bool>& end_assured() {
  static std::atomic<bool> assured{false};
  return assured;
}

}  // namespace

void signal_end_assured() { end_assured() = true; }

void end_heron_by(int signal) {
  ending().lock();  // never unlocked: the process ends holding it
  std::fprintf(stderr, "heron: ended by %s\n", stop_signals::signal_name(signal).c_str());
  platform::remove_error_folders();
  stop_signals::end_by(signal);
}

void end_heron_after_grace(int signal) {
  std::this_thread::sleep_for(kSignalGrace);
  // The program's thread ends Heron itself once its finished tasks are kept.
  if (end_assured()) std::this_thread::sleep_for(kSignalEndMost - kSignalGrace);
  end_heron_by(signal);
}

int stop_signal_come() {
  // At most 100 looks 10 ms apart, about one second.
  for (int look = 0; look < 100 && stop_signals::stop_signal() == 0; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int signal = stop_signals::stop_signal();
  return signal != 0 ? signal : SIGTERM;
}

}  // namespace ostrel::heron

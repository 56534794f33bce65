// heron_slow_signal_end
//
// Ends at a stop signal as Heron does, on its own thread, with an end that takes longer than
// the grace that the signal's thread gives an end that is not assured (a run's finished
// tasks judged and kept on a busy computer). With the argument "assured" the end is assured
// from the start, as Heron does without a window. Writes "ready" on its standard output once
// it waits for the signal and "kept" once its end is done. A test tool.
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "fileio/stop_signals.h"
#include "heron/program/stop_signal_end.h"

int main(int argc, char** argv) {
  namespace heron = ostrel::heron;
  ostrel::stop_signals::catch_signals([](int signal) { heron::end_heron_after_grace(signal); });
  if (argc > 1 && std::string_view(argv[1]) == "assured") heron::signal_end_assured();
  std::printf("ready\n");
  std::fflush(stdout);
  ostrel::stop_signals::wait_for_stop(-1);
  const int signal = heron::stop_signal_come();
  std::this_thread::sleep_for(heron::kSignalGrace + std::chrono::seconds(2));
  std::printf("kept\n");
  std::fflush(stdout);
  heron::end_heron_by(signal);
}

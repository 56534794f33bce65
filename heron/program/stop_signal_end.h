// How Heron ends at a stop signal (SIGTERM, SIGINT, SIGHUP). The thread that takes the signal
// (fileio/stop_signals.h) cannot touch the run: the program's own thread, woken by the stop
// descriptor, lets a run under way judge its tasks' ends and keep its finished tasks
// (ClusterRun::end_at_signal), then ends Heron by the signal. The signal's thread ends Heron
// itself when that end is not assured within kSignalGrace (the program's thread held by a
// message box, or still starting), or has not ended within kSignalEndMost, so that a stop
// signal always ends it; an end under way is not cut short by a slow computer.
#pragma once

#include <chrono>

namespace ostrel::heron {

inline constexpr std::chrono::seconds kSignalGrace{6};
inline constexpr std::chrono::seconds kSignalEndMost{60};

// For the program's own thread: it ends Heron at a stop signal by itself, the run's finished
// tasks judged and kept first; called once that end has begun, or from the start where no
// message box can hold the thread (without a window the end follows the tick under way).
void signal_end_assured();

// Says "heron: ended by <signal>" on the standard error, removes Heron's temporary folders
// and ends the process by the signal; once, whichever thread calls it first (a later caller
// waits for the end).
[[noreturn]] void end_heron_by(int signal);

// For the thread that takes the signal: waits kSignalGrace for the program's own thread to
// end Heron, and up to kSignalEndMost when that end is assured by then; then ends it.
[[noreturn]] void end_heron_after_grace(int signal);

// Returns the stop signal that has come, waiting a moment for its thread to take one that is
// still pending; SIGTERM when none is taken by then.
int stop_signal_come();

}  // namespace ostrel::heron

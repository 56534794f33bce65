// How Heron ends at a stop signal (SIGTERM, SIGINT, SIGHUP). The thread that takes the signal
// (fileio/stop_signals.h) cannot touch the run: the program's own thread, woken by the stop
// descriptor, lets a run under way judge its tasks' ends and keep its finished tasks
// (ClusterRun::end_at_signal), then ends Heron by the signal. The signal's thread ends Heron
// itself when that has not happened within kSignalGrace (the program's thread held by a
// message box, or still starting), so that a stop signal always ends it.
#pragma once

#include <chrono>

namespace ostrel::heron {

inline constexpr std::chrono::seconds kSignalGrace{6};

// Says "heron: ended by <signal>" on the standard error, removes Heron's temporary folders
// and ends the process by the signal; once, whichever thread calls it first (a later caller
// waits for the end).
[[noreturn]] void end_heron_by(int signal);

// For the thread that takes the signal: waits kSignalGrace for the program's own thread to
// end Heron, then ends it.
[[noreturn]] void end_heron_after_grace(int signal);

// Returns the stop signal that has come, waiting a moment for its thread to take one that is
// still pending; SIGTERM when none is taken by then.
int stop_signal_come();

}  // namespace ostrel::heron

// The stop signals of every program of the suite: SIGTERM (a desktop's logout, a service
// manager), SIGINT (Ctrl-C) and SIGHUP (a closed terminal). One of them that the program was
// started with ignored stays ignored: a program started by `nohup` (or as a background job
// that ignores SIGINT) goes on when its terminal closes, as its user asked.
//
// The signals caught are blocked in every thread and taken by a thread of their own, which
// at the first one marks the stop (stop_asked(), stop_descriptor() for an event loop) and
// calls the program's own action there: undoing a run's files (run_files.h), ending a
// cluster run at once, or nothing for a program whose loop ends between two steps. The
// programs it starts (platform/process) begin with no signal blocked.
#pragma once

#include <functional>
#include <string>

namespace ostrel::stop_signals {

// Catches the stop signals that the program was not started with ignored, for the rest of
// the process, and calls `at_stop` (when set) with the first that comes, on the thread that
// takes it. Call once, first in main, before any other thread is started (threads started
// later inherit the blocked signals); a second call throws std::logic_error. When the
// thread or its wake-up pipe cannot be made the signals keep their default action (they
// end the program) and false is returned.
bool catch_signals(std::function<void(int signal)> at_stop = {});

// Returns true once a stop signal has come, also one that its thread has not taken yet.
bool stop_asked();

// Returns the first stop signal its thread took; 0 before one has.
int stop_signal();

// Returns a descriptor that becomes readable once a stop signal has come, for an event loop
// to watch; -1 when the signals are not caught.
int stop_descriptor();

// Waits until a stop signal has come or `milliseconds` have passed (forever when negative);
// returns stop_asked().
bool wait_for_stop(int milliseconds);

// Returns the signal's name: "SIGTERM".
std::string signal_name(int signal);

// Ends the process by the signal with its default action, so that whoever started it sees
// why; by status 128 + signal when that action does not end it.
[[noreturn]] void end_by(int signal);

// In a child just forked: the stop signals as the program was started with them (at their
// default action, or ignored) and none blocked. Async-signal-safe.
void in_forked_child() noexcept;

}  // namespace ostrel::stop_signals

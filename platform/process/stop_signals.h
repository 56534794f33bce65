// The stop signals (SIGTERM from a desktop's logout or a service manager, SIGINT from Ctrl-C,
// SIGHUP from a closed terminal) for the programs that end them in their own loop: the task
// server closes its pipe and ends with status 0, the cluster controller ends its run where it
// stands. A signal only marks that the program is to stop; its loop (a window's event loop,
// or the loop without a window) ends between two steps, never inside one.
#pragma once

#include <functional>
#include <string_view>

namespace ostrel::platform {

// Catches SIGTERM, SIGINT and SIGHUP for the rest of the process. When the pipe that wakes an
// event loop cannot be made, the signals keep their default action (they end the program).
void catch_stop_signals();

// Returns true once a stop signal has come.
bool stop_asked();

// Returns the first stop signal that came; 0 before one has.
int stop_signal();

// Returns a descriptor that becomes readable once a stop signal has come, for an event loop
// to watch; -1 when the signals are not caught.
int stop_descriptor();

// Waits until a stop signal has come or `milliseconds` have passed; returns stop_asked().
bool wait_for_stop(int milliseconds);

// Removes the folders of error files this process made (make_error_folder) and ends it by
// the signal that came, with its default action, so that whoever started it sees why.
[[noreturn]] void end_by_stop_signal();

// For a program that a stop signal ends at once: catches the signals and, from a thread of
// its own, at the first one calls `say` with the signal's name ("SIGTERM") and ends the
// program by end_by_stop_signal(). Signals that cannot be caught keep their default action.
void end_at_stop_signals(std::function<void(std::string_view signal)> say);

}  // namespace ostrel::platform

// The stop signals of the task server (SIGTERM from a desktop's logout or a service manager,
// SIGINT from Ctrl-C, SIGHUP from a closed terminal) end it as closing its window does: the
// pipe closed, the folder of the tasks' error files removed, status 0. A signal only marks
// that the server is to stop; the serving loop (the window's event loop, or the loop without
// a window) ends between two polls and closes the pipe there, never inside a request.
#pragma once

namespace ostrel::skua {

// Catches SIGTERM, SIGINT and SIGHUP for the rest of the process. When the pipe that wakes an
// event loop cannot be made, the signals keep their default action (they end the program).
void catch_stop_signals();

// Returns true once a stop signal has come.
bool stop_asked();

// Returns a descriptor that becomes readable once a stop signal has come, for an event loop
// to watch; -1 when the signals are not caught.
int stop_descriptor();

}  // namespace ostrel::skua

// Skua where there is no display for its window (a cluster's compute node): the task server
// listens at once with its stored client count, as the window does, and serves until it is
// sent SIGTERM, SIGINT or SIGHUP (main has caught them, fileio/stop_signals.h; one Skua was
// started with ignored passes it by). Its log goes to the standard error, a line at a time.
#pragma once

namespace ostrel::skua {

// Serves without a window. Returns the exit status: 0 once a stop signal has ended the
// serving and closed the pipe; 1 when the pipe could not listen (the log says why: nobody
// can press "Listen" again).
int serve_without_window();

}  // namespace ostrel::skua

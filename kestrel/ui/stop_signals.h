// Kestrel and SIGTERM, SIGHUP and SIGINT: a Create going on is undone as a failed one is (its
// folder left as it was found, fileio/run_files.h) and the program then ends by the signal.
// The signal is taken by a thread of its own, which can show no window: the message goes to
// standard error. Without a Create going on the program ends by the signal as before.
#pragma once

namespace ostrel::kestrel::ui {

// Call first in main, before Qt starts a thread of its own (threads inherit the signals
// blocked here).
void catch_stop_signals();

}  // namespace ostrel::kestrel::ui

// Heron where there is no display for its window (a cluster's controller started from cron
// or ssh). A batch start runs the same cluster run as with the window, with the same
// messages on the standard error and the same exit status; the displays of the window have
// nobody to show to, and the run's record is in the process log and the info file as
// always. A start that would wait in the window for its user ends at once instead.
#pragma once

#include <string>
#include <vector>

namespace ostrel::heron {

// Runs Heron without its window for the program's arguments (its name first). Returns the
// exit status: the batch run's (0 when the matrix is complete or confirmed, 1 otherwise), or
// 1 with one line on the standard error that says what a start that is no batch run lacks.
int run_without_window(const std::vector<std::string>& arguments);

}  // namespace ostrel::heron

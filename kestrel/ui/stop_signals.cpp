/*
 * Installs stop-signal handling through RunFiles, with messages going to standard error and led by
 * run_stopped_lead.
 */
#include "kestrel/ui/stop_signals.h"

#include <cstdio>

#include "fileio/run_files.h"
#include "kestrel/inversion/create_command.h"

namespace ostrel::kestrel::ui {

void catch_stop_signals() { RunFiles::catch_stop_signals(stderr, run_stopped_lead); }

}  // namespace ostrel::kestrel::ui

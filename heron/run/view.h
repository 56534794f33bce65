// What a cluster run shows, as the run sees it: the texts of the counters and displays, the
// phase lamps, the progress bar, the run log, the per-slot statistics and the buttons of
// each phase with the interval of the tick it needs, and the list of the troubles the run
// goes on after. The window implements it; tests record it. Messages that stop the run and
// questions go through the Prompt interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "heron/run/cluster_records.h"

namespace ostrel::heron {

// The boxes and displays a run fills.
enum class RunField {
  tasks_pending,    // "Pending": tasks not yet started
  tasks_running,    // "Running"
  tasks_done,       // "Done": tasks finished on the servers
  tasks_assembled,  // "Assembled"
  mtx_ndata,        // "Data"
  mtx_mx,           // "MTX array" x, y and z
  mtx_my,
  mtx_mz,
  expected_finish,           // "Expected finish time"
  estimated_duration,        // "Expected Duration"
  overheads,                 // "% Overhead"
  mtx_size,                  // "Expected mtx size"
  logging_time,              // "Elapsed time"
  estimated_time_remaining,  // "Time remaining"
  speedup,                   // "Speedup"
  mtx_compression,           // "Compression"
};

class RunView {
 public:
  virtual ~RunView() = default;
  // Sets the text of a box or display.
  virtual void show_field(RunField field, std::string_view text) = 0;
  // Colours a phase lamp (0 to 4): red while its phase runs, green otherwise.
  virtual void set_lamp(int index, bool running) = 0;
  // Sets the progress bar.
  virtual void set_progress(int value, int maximum) = 0;
  // Replaces the run log, or adds to its end; lines are separated by CR.
  virtual void set_run_log(std::string_view text) = 0;
  virtual void append_run_log(std::string_view text) = 0;
  // Makes one statistics row per slot under the titles, each named by its label.
  virtual void set_slot_rows(const std::vector<std::string>& labels) = 0;
  // Sets a cell of a slot's statistics row (columns 2 to 5).
  virtual void set_slot_cell(int slot, int column, std::string_view text) = 0;
  // Colours a slot's "Enabled" cell green or red.
  virtual void set_slot_enabled(int slot, bool enabled) = 0;
  // Shows the buttons of a phase and ticks the run every `tick_interval_ms` (0: no ticks).
  virtual void show_phase(RunPhase phase, int tick_interval_ms) = 0;
  // Adds a line to the window's message list: a trouble the run goes on after, which
  // nobody has to click away.
  virtual void add_message(std::string_view text) = 0;
  // Closes the window once a run that its user wanted to leave has ended.
  virtual void close_window() = 0;
  // Ends a program that ran a batch: 0 when the run was complete, 1 otherwise.
  virtual void end_program(int status) = 0;
};

}  // namespace ostrel::heron

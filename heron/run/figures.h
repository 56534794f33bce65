// The figures a run shows as it goes: the estimates made from the assembled tasks (duration,
// finish, time remaining, speed-up, compression, matrix size) and the share of overhead.
// Every text fits its box and none is negative.
#pragma once

#include <ctime>
#include <string>

namespace ostrel::heron {

struct EstimateInput {
  int ndata = 0;                 // data points of the whole run
  int base_datum = 0;            // last datum assembled before this run (0: a fresh run)
  int last_datum = 0;            // last datum of the task just assembled
  double elapsed_seconds = 0;    // run time so far, pauses left out
  double previous_duration = 0;  // the estimate so far, kept when no new one can be made
  std::time_t start_time = 0;    // wall time of the run's start
  double paused_seconds = 0;     // time the run has spent paused
  int local_points_done = 0;     // data points given to this computer's first slot
  double size_mb = 0;            // matrix size of component 1 from the assembly line
  double mb_per_datum = 0;       // expected uncompressed size per datum
};

struct Estimate {
  double duration_seconds = 0;
  std::time_t finish = 0;
  std::string duration_text;     // "02:00:00"
  std::string finish_text;       // the date in the short form, three blanks, "hh:mm:ss"
  std::string remaining_text;    // the duration less the elapsed time, at least "00:00:00"
  std::string speedup_text;      // "0.0"
  std::string compression_text;  // empty: no size known
  std::string size_text;         // empty: no size known
};

// Returns the estimates after a task was assembled: the duration is
// (ndata - base) x elapsed / (last - base).
Estimate estimate_run(const EstimateInput& input);

// Returns an expected matrix size: MB / 1024 as "0.00" + "GB" from 1024 MB on, else "0" +
// "MB" ("1.50GB", "512MB").
std::string matrix_size_text(double mb);

// Returns the local date in the short form + "   " + "hh:mm:ss".
std::string finish_time_text(std::time_t time);

// Returns the share of the slots' total time (computing and overhead) spent on overhead, in
// percent with one decimal; empty while no time has been counted.
std::string overhead_text(double clock_ms, double overhead_ms);

}  // namespace ostrel::heron

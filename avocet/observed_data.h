// The observed data column file of setup record 4, read once and its lines kept for every
// mesh that takes data (data_output.h). Positions and readings are held in 64 bits as
// read, so that a northing of 6500005.74 is written to its last decimal.
//
// A line whose elevation or reading stands for no value (passed_over.h) or whose position
// is not a finite number ("nan", "inf") is passed over and counted, and so is one whose
// error would be written as 0 (no inversion can weigh it); a line that
// cannot be read, or holds a number no 32-bit real holds (1e39), is kept as unreadable,
// for the message of each mesh.
//
// A file from which no line gives a datum would leave every tile without data, so the run
// is refused before it writes anything, naming the file and the fault of its first line.
#pragma once

#include <string>
#include <vector>

#include "avocet/passed_over.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::avocet {

class RunLog;
struct Setup;

struct ObservedData {
  struct Line {
    bool readable = true;
    long line = 0;                          // in the file, counted from 1, for the message
    double x = 0, y = 0, z = 0, value = 0;  // as read
  };
  std::vector<Line> lines;
  PassedOver without_value, without_error;
  // "line 2 cannot be read: ...", the first line that gives no datum and why; empty when
  // every line gives one.
  std::string first_fault;
  long header_lines = 0;  // the header lines the file holds, up to those the setup names
};

// The number form of the run's data files: gravity readings keep four decimals, magnetic
// ones two.
ubc::ObservationNumbers data_numbers(const Setup& setup);

// Reads the file (nothing when record 4 is blank). Throws Stop when the setup names a file
// of which no line gives a datum.
ObservedData read_observed_data(const Setup& setup);

// Reports the lines passed over, when there are any, on the console and in the log.
void report_passed_over(const ObservedData& data, RunLog& log);

}  // namespace ostrel::avocet

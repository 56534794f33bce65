// The lines of the survey and topography column files that hold no value: what stands for
// none, and the count of the lines passed over for it or for another fault of the row.
#pragma once

#include <string_view>

namespace ostrel::avocet {

class RunLog;

// Returns true for an elevation or reading that stands for no value: -1.0E30 or below,
// within 0.1 of 99999 or -99999, -9999 as the setup program takes it, or no finite number
// at all ("nan", "inf").
bool stands_for_no_value(double value);

// The lines of one file passed over for one fault.
class PassedOver {
 public:
  void add(long line) {
    if (count_++ == 0) first_line_ = line;
  }
  // Writes " Number of <what> <why> : <count>, the first on line <line>" to the console and
  // the log, when a line was passed over.
  void report(std::string_view what, RunLog& log, std::string_view why = "without a value") const;

 private:
  int count_ = 0;
  long first_line_ = 0;
};

}  // namespace ostrel::avocet

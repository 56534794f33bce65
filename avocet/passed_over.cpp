/*
 * Implements the no-value test for elevations and readings, and the report that puts a passed-over
 * count on both the console and the log.
 */
#include "avocet/passed_over.h"

#include <cmath>
#include <string>

#include "avocet/run_log.h"
#include "common/no_data_values.h"

namespace ostrel::avocet {

bool stands_for_no_value(double value) {
  return !std::isfinite(value) || value <= -1.0e30 ||
         std::fabs(std::fabs(value) - 99999.0) <= 0.1 || is_minus_9999(value);
}

void PassedOver::report(std::string_view what, RunLog& log, std::string_view why) const {
  // A count of zero writes no line at all.
  if (count_ > 0)
    log.both_free(" Number of " + std::string(what) + " " + std::string(why) + " : " +
                  std::to_string(count_) + ", the first on line " + std::to_string(first_line_));
}

}  // namespace ostrel::avocet

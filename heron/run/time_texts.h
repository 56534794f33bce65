// The time texts of the run: the elapsed time of the displays and of the info file, and the
// clock and date stamps of the process log and the run log.
#pragma once

#include <ctime>
#include <string>

namespace ostrel::heron {

// Returns "hh:mm:ss" for the seconds rounded to a whole number (halves to even), with
// "<days> " in front from one day on: 3725 gives "01:02:05", 90061 gives "1 01:01:01".
std::string format_elapsed_time(double seconds);

// Returns the local time as "hh:mm:ss" (24-hour).
std::string clock_time_text(std::time_t time);
// Returns the local date and time as "dd-Mmm-yyyy hh:mm:ss" ("12-Dec-2026 21:51:20").
std::string date_time_text(std::time_t time);

// Returns this computer's name as a single-byte system call of 32 characters gives it:
// empty when the name does not fit.
std::string get_computer_name();

}  // namespace ostrel::heron

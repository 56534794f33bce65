/*
 * Formats the run's elapsed times and local clock and date stamps, and reads this computer's name.
 * Each stamp splits its time into local calendar parts once; clock_of and the date text then share
 * those parts. two_digits pads hours, minutes, seconds and days of the month to two places.
 */
#include "heron/run/time_texts.h"

#include <cmath>

#include "common/number_format.h"
#include "platform/pipe_transport/pipe_names.h"

namespace ostrel::heron {

namespace {

constexpr size_t kComputerNameBuffer = 32;
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string two_digits(long long value) { return format_number(static_cast<double>(value), "00"); }

std::tm local_time(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

std::string clock_of(const std::tm& parts) {
  return two_digits(parts.tm_hour) + ":" + two_digits(parts.tm_min) + ":" +
         two_digits(parts.tm_sec);
}

}  // namespace

std::string format_elapsed_time(double seconds) {
  // A NaN or infinite count has no defined conversion to an integer, so it reads as zero.
  if (!std::isfinite(seconds)) seconds = 0;
  const auto s = static_cast<long long>(std::nearbyint(seconds));
  const long long days = s / 86400;
  const long long rest = s % 86400;
  const std::string clock =
      two_digits(rest / 3600) + ":" + two_digits(rest % 3600 / 60) + ":" + two_digits(rest % 60);
  return days > 0 ? integer_text(days) + " " + clock : clock;
}

std::string clock_time_text(std::time_t time) { return clock_of(local_time(time)); }

std::string date_time_text(std::time_t time) {
  const std::tm parts = local_time(time);
  // tm_mon runs from 0 to 11 and indexes kMonths directly; tm_year counts from 1900.
  return two_digits(parts.tm_mday) + "-" + kMonths[parts.tm_mon] + "-" +
         integer_text(parts.tm_year + 1900) + " " + clock_of(parts);
}

std::string get_computer_name() {
  std::string name = platform::local_computer_name();
  // A name of up to 31 bytes is kept; one of 32 bytes or more gives the empty text.
  return name.size() < kComputerNameBuffer ? name : std::string{};
}

}  // namespace ostrel::heron

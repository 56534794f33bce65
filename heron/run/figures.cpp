/*
 * Turns the state of a run after each assembled task into the texts it shows. estimate_run scales
 * the elapsed time by the share of data assembled since the base datum. From that duration it
 * derives the finish, the time remaining, the speed-up, the compression and the matrix size, using
 * matrix_size_text and finish_time_text for two of them. overhead_text gives the overhead share on
 * its own.
 */
#include "heron/run/figures.h"

#include <algorithm>
#include <cmath>

#include "common/number_format.h"
#include "heron/run/time_texts.h"

namespace ostrel::heron {

namespace {

std::string one_decimal(double value) { return format_number(value, "0.0"); }

}  // namespace

Estimate estimate_run(const EstimateInput& input) {
  Estimate estimate;
  // span is the data assembled during this run; while there is none (last at or below base), the
  // previous duration is kept. Example: ndata 1000, base 200, last 400 and elapsed 600 s give
  // (1000 - 200) × 600 / 200 = 2400 s.
  const double span = static_cast<double>(input.last_datum) - input.base_datum;
  estimate.duration_seconds = span > 0
                                  ? (input.ndata - input.base_datum) * input.elapsed_seconds / span
                                  : input.previous_duration;
  estimate.duration_text = format_elapsed_time(estimate.duration_seconds);
  // The paused time is added to the start because the duration leaves pauses out; each part is
  // rounded to whole seconds before the sum.
  estimate.finish = input.start_time +
                    static_cast<std::time_t>(std::nearbyint(input.paused_seconds)) +
                    static_cast<std::time_t>(std::nearbyint(estimate.duration_seconds));
  estimate.finish_text = finish_time_text(estimate.finish);
  estimate.remaining_text =
      format_elapsed_time(std::max(0.0, estimate.duration_seconds - input.elapsed_seconds));
  const double speedup =
      input.local_points_done > 0 && span > 0 ? span / input.local_points_done : 0;
  estimate.speedup_text = one_decimal(speedup);
  if (input.size_mb > 0 && input.last_datum > 0) {
    if (input.mb_per_datum > 0) {
      estimate.compression_text =
          one_decimal(input.last_datum * input.mb_per_datum / input.size_mb);
    }
    estimate.size_text = matrix_size_text(input.ndata * input.size_mb / input.last_datum);
  }
  return estimate;
}

std::string matrix_size_text(double mb) {
  return mb >= 1024 ? format_number(mb / 1024, "0.00") + "GB" : format_number(mb, "0") + "MB";
}

std::string finish_time_text(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  char date[64];
  const size_t size = std::strftime(date, sizeof date, "%x", &parts);
  return std::string(date, size) + "   " + clock_time_text(time);
}

std::string overhead_text(double clock_ms, double overhead_ms) {
  clock_ms = std::max(0.0, clock_ms);
  overhead_ms = std::max(0.0, overhead_ms);
  // The negated comparison also returns empty when the sum is NaN, not only when it is zero.
  if (!(clock_ms + overhead_ms > 0)) return {};
  return one_decimal(100 * overhead_ms / (clock_ms + overhead_ms));
}

}  // namespace ostrel::heron

/*
 * Builds the 4096-entry colour-index map for a grid. GRDHST fills the histogram over the display
 * range, and bin 0 is then cleared. The counts are summed into a running total, scaled down when
 * their sum exceeds 32000, and the total is rescaled so the map runs from 1 at bin 0 to 4096 at
 * the last bin.
 */
#include "kestrel/images/grid_histogram.h"

#include <cmath>

#include "numlib/grid_reading.h"

namespace ostrel::images {

int equalise_grid_histogram(std::string_view grid, IntHeader& ih, RealHeader& rh, double fraction,
                            Histogram& histogram, Histogram& map, double& bin_width) {
  // A fraction outside (0, 1] is treated as 1.
  if (fraction <= 0 || fraction > 1) fraction = 1;
  std::int32_t status = -1;
  numlib::GRDHST(grid.data(), static_cast<std::int32_t>(grid.size()), ih.data(), rh.data(),
                 fraction, histogram.data(), status);
  if (status < 0) return status;
  if (std::abs(rh[14] - rh[13]) < 1.0e-6) rh[14] = rh[14] + 0.01;
  bin_width = (rh[14] - rh[13]) / 4095.0;
  histogram[0] = 0;
  // After the raise above, the range can still be this narrow only when it was between 1.0E-6 and
  // 1.0E-5; the map is then the identity 0 to 4095.
  if (std::abs(rh[14] - rh[13]) < 1.0e-5) {
    for (int i = 0; i < histogram_size; ++i) map[i] = i;
    return 0;
  }
  double sum = 0;
  for (const std::int32_t count : histogram) sum += count;
  // Example: a sum of 64000 gives a scale of 0.5, so the running total stays near 32000.
  const float scale = sum <= 32000 ? 1.0f : static_cast<float>(32000.0 / sum);
  map[0] = 0;
  for (int j = 1; j < histogram_size; ++j)
    map[j] = static_cast<std::int32_t>(std::nearbyint(map[j - 1] + histogram[j] * scale));
  // All-zero counts leave the map at zero throughout, and it is returned unscaled.
  if (map[histogram_size - 1] < 1) return 0;
  const float last = static_cast<float>(map[histogram_size - 1]);
  for (int j = 0; j < histogram_size; ++j)
    map[j] = static_cast<std::int32_t>(
        std::nearbyint(1.0 + 4095.0 * static_cast<float>(map[j]) / last + 0.0001));
  return 0;
}

}  // namespace ostrel::images

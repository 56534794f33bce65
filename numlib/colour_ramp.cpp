#include "numlib/colour_ramp.h"

#include <algorithm>
#include <cmath>

namespace ostrel::numlib {

void CLCRGB(const float& t, const float& shade, const float& intensity, const std::int32_t& mode,
            const std::int32_t& /*second_count*/, const float* /*second_table*/, float& red,
            float& green, float& blue) {
  const double s = std::isfinite(t) ? std::clamp(double(t), 0.0, 1.0) : 0.0;
  double r, g, b;
  if (mode == 1) {
    r = g = b = s;
  } else {
    // Hue in sixths of the circle: 4 (blue) down to 0 (red).
    const double hue = 4.0 * (1.0 - s);
    const int sector = std::min(3, static_cast<int>(std::floor(hue)));
    const double f = hue - sector;
    switch (sector) {
      case 0:
        r = 1.0, g = f, b = 0.0;
        break;  // red to yellow
      case 1:
        r = 1.0 - f, g = 1.0, b = 0.0;
        break;  // yellow to green
      case 2:
        r = 0.0, g = 1.0, b = f;
        break;  // green to cyan
      default:
        r = 0.0, g = 1.0 - f, b = 1.0;
        break;  // cyan to blue
    }
  }
  const double light =
      std::clamp(double(intensity), 0.0, 1.0) * (1.0 - std::clamp(double(shade), 0.0, 1.0));
  red = static_cast<float>(r * light);
  green = static_cast<float>(g * light);
  blue = static_cast<float>(b * light);
}

}  // namespace ostrel::numlib

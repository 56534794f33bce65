#include "common/small_math.h"

#include <cmath>

#include "failure/failure.h"

namespace ostrel {
namespace {

double sign_of(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// The constants are kept as they are (3.1415926 for degrees) so that bearings agree to the last
// digit with those in files already written: a bearing is a few millionths of a degree larger
// than the exact one.
constexpr double kHalfPi = 1.570796326794895;
constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
constexpr double kPiForDegrees = 3.1415926;

}  // namespace

float log10_abs(double value) {
  if (value == 0) return 0.0f;
  return static_cast<float>(std::log10(std::fabs(value)));
}

double angle_of_vector(double y, double& x) {
  if (x == 0) x = 0.000000001;
  const double t = std::atan(std::fabs(y) / std::fabs(x));
  double v = (t * sign_of(y) - kHalfPi) * sign_of(x) + kHalfPi;
  if (v > kPi) v -= kTwoPi;
  return v;
}

double segment_bearing(double x1, double y1, double x2, double y2) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (!(length > 0)) throw Failure("the two points of the segment are the same");
  const double u = (y1 - y2) / length;
  double w = (x2 - x1) / length;
  if (std::fabs(u) < 0.01) return w > 0 ? 90.0 : -90.0;
  double bearing = angle_of_vector(u, w) * 180.0 / kPiForDegrees + 90.0;
  if (bearing > 180.0) bearing -= 360.0;
  return bearing;
}

}  // namespace ostrel

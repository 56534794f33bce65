/*
 * Packs a seven-parameter datum transform into one fixed block: the parameters as given, the
 * small-angle rotation in radians, the scale factor and the mark, each copied to its byte offset.
 */
#include "numlib/datum_block.h"

#include <cstring>
#include <numbers>

namespace ostrel::numlib {

namespace {
constexpr double arc_second = std::numbers::pi / (180.0 * 3600.0);
}

void DEFINE_DATUM(const double& dx, const double& dy, const double& dz, const double& rx,
                  const double& ry, const double& rz, const double& sc, std::uint8_t* block) {
  if (block == nullptr) return;
  // Zeroing first leaves bytes 140 to 255 zero, since the copies below fill only bytes 0 to 139.
  std::memset(block, 0, datum_block_bytes);
  const double parameters[7] = {dx, dy, dz, rx, ry, rz, sc};
  // Converts arc seconds to radians, so Rz = 1 gives about 4.848e-6.
  const double x = rx * arc_second, y = ry * arc_second, z = rz * arc_second;
  const double rotation[9] = {1.0, -z, y, z, 1.0, -x, -y, x, 1.0};
  const double scale = 1.0 + sc * 1.0e-6;
  const std::int32_t mark = 7;
  std::memcpy(block, parameters, sizeof parameters);
  std::memcpy(block + 56, rotation, sizeof rotation);
  std::memcpy(block + 128, &scale, sizeof scale);
  std::memcpy(block + 136, &mark, sizeof mark);
}

}  // namespace ostrel::numlib

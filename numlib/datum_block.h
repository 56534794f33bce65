// The 256-byte datum block of a seven-parameter (Helmert) datum transform.
//
// Layout (little-endian 64-bit reals): bytes 0-55 the parameters Dx, Dy, Dz (metres),
// Rx, Ry, Rz (seconds of arc) and Sc (parts per million) as given; bytes 56-127 the
// rotation matrix R (row by row, radians, small-angle form) of
//   [X' Y' Z'] = [Dx Dy Dz] + (1 + Sc 1e-6) R [X Y Z]
// with R = [[1, -Rz, Ry], [Rz, 1, -Rx], [-Ry, Rx, 1]]; bytes 128-135 the scale 1 + Sc 1e-6;
// bytes 136-139 the 32-bit mark 7 (seven parameters); the rest zero.
#pragma once

#include <cstdint>

namespace ostrel::numlib {

inline constexpr int datum_block_bytes = 256;

// Fills the 256-byte block.
void DEFINE_DATUM(const double& dx, const double& dy, const double& dz, const double& rx,
                  const double& ry, const double& rz, const double& sc, std::uint8_t* block);

}  // namespace ostrel::numlib

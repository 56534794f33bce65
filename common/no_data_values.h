// The values that survey and topography files carry where nothing was measured, as Kestrel
// and Avocet both take them.
#pragma once

#include <cmath>

namespace ostrel {

// Returns true for -9999 within 0.1, the no-data value that many programs export grids,
// DEMs and survey tables with.
inline bool is_minus_9999(double value) { return std::fabs(value + 9999.0) < 0.1; }

}  // namespace ostrel

// The gridding library's INTERV and GEOOUT under the argument lists that Kestrel uses.
#pragma once

#include <cstdint>

namespace ostrel::numlib {

// The interval of x among `count` ascending nodes: left is the largest i (1-based) with
// node(i) <= x and flag 0; below the first node left 1, flag -1; at or beyond the last,
// left = count, flag 1. The gridding library's search, starting from the interval the
// previous call found (the argument list holds no place for it, so the routine keeps it):
// cheap for the runs of nearby values Kestrel looks up cell after cell.
void INTERV(const double* nodes, const std::int32_t& count, const double& x, std::int32_t& left,
            std::int32_t& flag);

// Writes a float Geosoft grid of nc x nr values. source 0: g holds the rows from the
// south; -1: from the north; below -1: g is transposed (g(row, column), leading nr).
// row_order 1 stores the south row first, any other value the north row first. A value
// equal to null_value (and any non-finite value) is written as -1.0E32. log_mode 2
// stores e^v (the value was gridded as a natural logarithm), anything else v. The data
// range is returned and written into the header; a blank name writes "outfile.grd".
// Status 0, or -1 when the file cannot be written (nothing is left behind).
void GEOOUT(const char* name, const std::int32_t name_length, const std::int32_t& source,
            const std::int32_t& nc, const std::int32_t& nr, const float* g,
            const std::int32_t& row_order, const float& xo, const float& yo, const float& dx,
            const float& dy, const float& null_value, const std::int32_t& log_mode, float& minimum,
            float& maximum, std::int32_t& status);

}  // namespace ostrel::numlib

/*
 * Adapts the gridding library's INTERV and GEOOUT to the callers' argument lists. INTERV hands
 * every call the one file-scope search_start, so each search begins where the previous call's
 * search left off. GEOOUT checks its inputs, fills a GeooutRequest from the scalar arguments and
 * copies back the data range. It reports failure through status, including any exception.
 */
#include "numlib/gridding_adapters.h"

#include <string_view>

#include "gridding/geosoft_grid.h"
#include "gridding/interval_search.h"

namespace ostrel::numlib {

namespace {

// Where the next search starts; see INTERV.
gridding::IntervalMemory search_start;

}  // namespace

void INTERV(const double* nodes, const std::int32_t& count, const double& x, std::int32_t& left,
            std::int32_t& flag) {
  // Every caller shares the same search_start, so interleaved lookups over different node arrays
  // start from each other's interval.
  const gridding::Interval found = gridding::INTERV(nodes, count, x, search_start);
  left = found.left;
  flag = found.flag;
}

void GEOOUT(const char* name, const std::int32_t name_length, const std::int32_t& source,
            const std::int32_t& nc, const std::int32_t& nr, const float* g,
            const std::int32_t& row_order, const float& xo, const float& yo, const float& dx,
            const float& dy, const float& null_value, const std::int32_t& log_mode, float& minimum,
            float& maximum, std::int32_t& status) {
  // Set to failure first, so the early returns for a null g or a positive source leave -1.
  status = -1;
  try {
    if (g == nullptr) return;
    gridding::GeooutRequest request;
    // 0 maps to array and -1 to array_reversed; every other value maps to array_transposed, though
    // a positive value is refused just below.
    request.source = source == 0    ? gridding::RowSource::array
                     : source == -1 ? gridding::RowSource::array_reversed
                                    : gridding::RowSource::array_transposed;
    if (source > 0) return;  // rows from an open file are the gridding library's own use
    request.g = g;
    // A null name or a length of zero or less gives an empty view, for which the header says
    // "outfile.grd" is written.
    request.outfil = name == nullptr || name_length <= 0
                         ? std::string_view{}
                         : std::string_view(name, static_cast<std::size_t>(name_length));
    request.nc = nc, request.nr = nr;
    request.xo = xo, request.yo = yo, request.delx = dx, request.dely = dy;
    // Only 2 selects the exponential mode; every other log_mode becomes 1.
    request.iglog = log_mode == 2 ? 2 : 1;
    request.idir = row_order;
    request.dval = null_value;
    const gridding::GridRange range = gridding::GEOOUT(request);
    minimum = range.minimum;
    maximum = range.maximum;
    status = 0;
  } catch (...) {
    // Any exception gives -1, and minimum and maximum keep whatever they held before.
    status = -1;
  }
}

}  // namespace ostrel::numlib

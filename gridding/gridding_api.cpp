// The C boundary of the gridding library: texts arrive as pointer and length, every
// failure becomes a status, and no exception leaves.
#include "gridding/gridding_api.h"

#include <string_view>

#include "gridding/byte_file.h"
#include "gridding/geosoft_grid.h"
#include "gridding/gridding_profile.h"
#include "gridding/interval_search.h"

namespace {

using namespace ostrel::gridding;

std::string_view text(const char* pointer, int32_t length) {
  if (pointer == nullptr || length <= 0) return {};
  return {pointer, static_cast<std::size_t>(length)};
}

RowSource row_source(int32_t igrid) {
  if (igrid >= 1) return RowSource::scratch_file;
  if (igrid == 0) return RowSource::array;
  if (igrid == -1) return RowSource::array_reversed;
  return RowSource::array_transposed;
}

}  // namespace

extern "C" {

int32_t INTERV(const double* XK, const int32_t* NK, const double* X, int32_t* ILEFT,
               int32_t* IFLAG) {
  const Interval found = ostrel::gridding::INTERV(XK, *NK, *X);
  *ILEFT = found.left;
  *IFLAG = found.flag;
  return 0;
}

int32_t GEOOUT(const int32_t* IGRID, const char* OUTFIL, int32_t OUTFIL_length, const float*,
               const int32_t* NC, const int32_t* NR, const float* G, const float* XO,
               const float* YO, const float* DELX, const float* DELY, const int32_t* IGLOG,
               const int32_t* IDIR, const float* DVAL, float* DATMIN, float* DATMAX,
               int32_t* IERR) {
  try {
    ByteFile rows;
    GeooutRequest request;
    request.source = row_source(*IGRID);
    if (request.source == RowSource::scratch_file) {
      rows = ByteFile::borrow(*IGRID, "grid rows");
      request.rows_file = &rows;
    }
    request.g = G;
    request.outfil = text(OUTFIL, OUTFIL_length);
    request.nc = *NC;
    request.nr = *NR;
    request.xo = *XO;
    request.yo = *YO;
    request.delx = *DELX;
    request.dely = *DELY;
    request.iglog = *IGLOG;
    request.idir = *IDIR;
    request.dval = *DVAL;
    request.signed_log_scale = standard_profile().signed_log_scale;
    const GridRange range = ostrel::gridding::GEOOUT(request);
    *DATMIN = range.minimum;
    *DATMAX = range.maximum;
    *IERR = 0;
    return 0;
  } catch (...) {
    *IERR = -1;
    return -1;
  }
}

}  // extern "C"

// The C boundary of the gridding library: texts arrive as pointer and length, every
// failure becomes a status, and no exception leaves.
#include "gridding/gridding_api.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "fileio/byte_file.h"
#include "gridding/cubic_spline.h"
#include "gridding/exported_arguments.h"
#include "gridding/geosoft_grid.h"
#include "gridding/grid_drape.h"
#include "gridding/grid_flip_trim.h"
#include "gridding/grid_rotation.h"
#include "gridding/gridding_profile.h"
#include "gridding/interval_search.h"
#include "gridding/minc.h"
#include "gridding/tension_spline.h"

namespace {

using namespace ostrel::gridding;
using ostrel::ByteFile;

// What the routines carry from call to call. Their argument lists hold no place for it, so
// the library keeps it for the whole process, as their callers expect: the solver counter
// of this build's MINC, which shapes the grids of the calls that follow; and where the next
// interval search starts, INTERV's (which CUBVAL's search shares), RINTERV's and
// TCUBVAL's, which make a run of look-ups of nearby values cheap.
std::int32_t solver_counter = 0;
// The memories are kept apart because RINTERV counts positions on the reversed knots. Sharing one
// memory with INTERV would start searches from a meaningless place, though the results would not
// change.
IntervalMemory ascending_search, descending_search, tension_search;

std::string_view text(const char* pointer, int32_t length) {
  return exported_text(pointer, length);
}

// A source grid name: the text before its NUL, else the text without trailing blanks.
std::filesystem::path source_name(const char* pointer, int32_t length) {
  std::string_view name = text(pointer, length);
  const std::size_t nul = name.find('\0');
  // A NUL takes precedence over blank trimming: "in.grd\0  " gives "in.grd", and blanks before the
  // NUL are kept.
  if (nul != std::string_view::npos) return std::string(name.substr(0, nul));
  const std::size_t end = name.find_last_not_of(' ');
  // A text of blanks only has no non-blank character, so it gives an empty path instead of npos +
  // 1.
  return std::string(end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1));
}

// A knot array of `*count` values (none for a negative count).
std::span<const double> knots_of(const double* knots, const int32_t* count) {
  // A count of -3 becomes 0 knots instead of a wrapped, enormous size_t. The routine then fails on
  // too few knots.
  return {knots, static_cast<std::size_t>(std::max(*count, int32_t{0}))};
}

// Runs `work`: 0 when it ends, -1 when it throws.
template <typename Work>
int32_t status_of(Work work) {
  // catch (...) takes exceptions of every type, so none leaves the extern "C" functions. The
  // reason is dropped and only -1 remains.
  try {
    work();
    return 0;
  } catch (...) {
    return -1;
  }
}

// Runs `work` and sets IERR to its status, which it returns.
template <typename Work>
int32_t status_of(int32_t* IERR, Work work) {
  *IERR = status_of(work);
  // The status is both stored and returned, so a caller may test either one.
  return *IERR;
}

// Maps IGRID onto the header's convention: 1 or more is a file descriptor, 0 and -1 are G bottom
// row first or top row first, and any lower value such as -5 means G is transposed.
RowSource row_source(int32_t igrid) {
  if (igrid >= 1) return RowSource::scratch_file;
  if (igrid == 0) return RowSource::array;
  if (igrid == -1) return RowSource::array_reversed;
  return RowSource::array_transposed;
}

}  // namespace

extern "C" {

int32_t MINC(const char* OUTFIL, int32_t OUTFIL_length, const float* XOI, const float* YOI,
             const float* DELXI, const float* DELYI, const int32_t* NCI, const int32_t* NRI,
             const float* RADIUSI, const char* DATFIL, int32_t DATFIL_length,
             const int32_t* IZCHANI, const float* DVALI, const int32_t* MAXCHN,
             const int32_t* IGLOG, const int32_t* IDIR, float* DATMIN, float* DATMAX,
             const float* GRDROT, int32_t* IERR) {
  // The process-wide solver_counter is passed by reference, so each call continues from the count
  // the previous call left.
  return exported_minc(standard_profile(), solver_counter, OUTFIL, OUTFIL_length, XOI, YOI, DELXI,
                       DELYI, NCI, NRI, RADIUSI, DATFIL, DATFIL_length, IZCHANI, DVALI, MAXCHN,
                       IGLOG, IDIR, DATMIN, DATMAX, GRDROT, IERR);
}

int32_t GEOROT(const char* INFILE, int32_t INFILE_length, const char* OUTFIL, int32_t OUTFIL_length,
               const float* DELXI, const float* DELYI, const float* XI, const float* YI,
               const int32_t* NCI, const int32_t* NRI, const float* DELXO, const float* DELYO,
               const float* XO, const float* YO, const int32_t* NCO, const int32_t* NRO,
               float* ZOUT, const float* ROTANG, const float* XORNEW, const float* YORNEW,
               const float* XOROLD, const float* YOROLD, const float* XSCALE, const float* YSCALE,
               const int32_t* IDIR, const float*, const float* DATMIN, const float* DATMAX,
               int32_t* IERR) {
  return exported_georot(standard_profile(), INFILE, INFILE_length, OUTFIL, OUTFIL_length, DELXI,
                         DELYI, XI, YI, NCI, NRI, DELXO, DELYO, XO, YO, NCO, NRO, ZOUT, ROTANG,
                         XORNEW, YORNEW, XOROLD, YOROLD, XSCALE, YSCALE, IDIR, DATMIN, DATMAX,
                         IERR);
}

int32_t INTERV(const double* XK, const int32_t* NK, const double* X, int32_t* ILEFT,
               int32_t* IFLAG) {
  // The search starts from ascending_search, which the previous INTERV or CUBVAL left behind. This
  // only makes the search faster; the interval found is the same.
  const Interval found = ostrel::gridding::INTERV(XK, *NK, *X, ascending_search);
  *ILEFT = found.left;
  *IFLAG = found.flag;
  // This is always 0: an X outside the knots is reported through IFLAG, not as a failure.
  return 0;
}

int32_t GEOOUT(const int32_t* IGRID, const char* OUTFIL, int32_t OUTFIL_length, const float*,
               const int32_t* NC, const int32_t* NR, const float* G, const float* XO,
               const float* YO, const float* DELX, const float* DELY, const int32_t* IGLOG,
               const int32_t* IDIR, const float* DVAL, float* DATMIN, float* DATMAX,
               int32_t* IERR) {
  return status_of(IERR, [&] {
    // rows is declared outside the if so that it outlives the GEOOUT call, which reads it through
    // request.rows_file.
    ByteFile rows;
    GeooutRequest request;
    request.source = row_source(*IGRID);
    if (request.source == RowSource::scratch_file) {
      rows = ByteFile::borrow(*IGRID, "grid rows");
      request.rows_file = &rows;
    }
    // G is set even for a scratch-file source; which of the two is read depends on request.source.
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
    // The standard profile's signed_log_scale makes IGLOG 3 a signed logarithm here.
    request.signed_log_scale = standard_profile().signed_log_scale;
    // DATMIN and DATMAX are written only after GEOOUT returns; if it throws, they keep their
    // values and IERR becomes -1.
    const GridRange range = ostrel::gridding::GEOOUT(request);
    *DATMIN = range.minimum;
    *DATMAX = range.maximum;
  });
}

int32_t RINTERV(const double* XK, const int32_t* NK, const double* X, int32_t* ILEFT,
                int32_t* IFLAG) {
  const Interval found = ostrel::gridding::RINTERV(XK, *NK, *X, descending_search);
  *ILEFT = found.left;
  *IFLAG = found.flag;
  return 0;
}

int32_t CUBSPL(const int32_t* N, const double* XK, double* C, const int32_t* KBEG,
               const int32_t* KEND) {
  return status_of([&] {
    const auto knots = knots_of(XK, N);
    // C is viewed as 4 values per knot, so N = 5 gives a span of 20 doubles, matching the header's
    // C(1..4, i).
    ostrel::gridding::CUBSPL(knots, {C, 4 * knots.size()}, *KBEG, *KEND);
  });
}

int32_t CUBVAL(const int32_t* N, const double* XK, const double* C, const double* X,
               double* VALUE) {
  return status_of([&] {
    // CUBVAL shares ascending_search with INTERV, so interleaved calls move the same starting
    // interval.
    const auto knots = knots_of(XK, N);
    *VALUE = ostrel::gridding::CUBVAL(knots, {C, 4 * knots.size()}, *X, ascending_search);
  });
}

int32_t TCUBSPL(const int32_t* N, const double* XK, double* T, const double* SLOPE1,
                const double* SLOPEN, const int32_t* ISLOPE, const double* TENSION, int32_t* IERR) {
  // TCUBSPL's own code goes straight into IERR, and any exception is folded into 1, the same code
  // as too few knots.
  try {
    // T is viewed as 3 values per knot: N = 4 gives 12 doubles.
    const auto knots = knots_of(XK, N);
    *IERR = ostrel::gridding::TCUBSPL(knots, {T, 3 * knots.size()}, *SLOPE1, *SLOPEN, *ISLOPE,
                                      *TENSION);
  } catch (...) {
    *IERR = 1;
  }
  // The return value follows IERR: 0 only when IERR is 0.
  return *IERR == 0 ? 0 : -1;
}

int32_t TCUBVAL(const int32_t* N, const double* XK, const double* T, const double* X,
                double* VALUE) {
  return status_of([&] {
    const auto knots = knots_of(XK, N);
    *VALUE = ostrel::gridding::TCUBVAL(knots, {T, 3 * knots.size()}, *X, tension_search);
  });
}

int32_t GEODRAPE(const char* INFILE, int32_t INFILE_length, const char* OUTFIL,
                 int32_t OUTFIL_length, const float* DELXI, const float* DELYI, const float* XI,
                 const float* YI, const int32_t* NCI, const int32_t* NRI, const float* DELXO,
                 const float* DELYO, const float* XO, const float* YO, const int32_t* NCO,
                 const int32_t* NRO, const int32_t* NP, const float* XP, const float* ZP,
                 const int32_t* IDIR, const float*, const float* DATMIN, const float* DATMAX) {
  return status_of([&] {
    // A negative NP gives empty XP and ZP spans.
    const auto points = static_cast<std::size_t>(std::max(*NP, int32_t{0}));
    GeodrapeRequest request;
    request.infile = source_name(INFILE, INFILE_length);
    request.outfil = text(OUTFIL, OUTFIL_length);
    // set_lattices copies the twelve input and output lattice pointers into the request.
    set_lattices(request, DELXI, DELYI, XI, YI, NCI, NRI, DELXO, DELYO, XO, YO, NCO, NRO);
    request.xp = {XP, points};
    request.zp = {ZP, points};
    request.idir = *IDIR;
    // DATMIN and DATMAX go into the output header as given, not measured.
    request.header_range = {*DATMIN, *DATMAX};
    // The standard profile pauses 10 ms after each output row, so a 500-row output waits about 500
    // × 10 = 5000 ms in total.
    request.row_pause_ms = standard_profile().resample_row_pause_ms;
    ostrel::gridding::GEODRAPE(request);
  });
}

int32_t GEOFLIP(const char* INFILE, int32_t INFILE_length, const char* OUTFIL,
                int32_t OUTFIL_length) {
  return status_of([&] {
    ostrel::gridding::GEOFLIP(source_name(INFILE, INFILE_length), text(OUTFIL, OUTFIL_length));
  });
}

int32_t GEOTRIM(const char* INFILE, int32_t INFILE_length, const char* OUTFIL,
                int32_t OUTFIL_length, int32_t* IERR) {
  try {
    // A true result returns 0 and leaves IERR untouched. False means no node holds data, and IERR
    // becomes -1.
    if (ostrel::gridding::GEOTRIM(source_name(INFILE, INFILE_length), text(OUTFIL, OUTFIL_length)))
      return 0;
    *IERR = -1;
  } catch (...) {
    *IERR = -2;
  }
  // Both failure paths, no data (-1) and a thrown exception (-2), return -1.
  return -1;
}

}  // extern "C"

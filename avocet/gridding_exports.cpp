// The routines that Avocet exports from its own build of the gridding library, MINC and
// GEOROT, with the C argument lists of the library's exports (gridding/gridding_api.h).
// Nothing in the system calls them; they are what the program offers outside callers.
// This file belongs to the executable only, which exports exactly these two symbols.
#include <cstdint>

#include "gridding/exported_arguments.h"
#include "gridding/gridding_api.h"
#include "gridding/gridding_profile.h"

namespace {

// The solver counter of this build's exported MINC, carried from call to call.
std::int32_t solver_counter = 0;

}  // namespace

extern "C" {

// IERR is output only in this build: every block runs 120 sweeps.
int32_t MINC(const char* OUTFIL, int32_t OUTFIL_length, const float* XOI, const float* YOI,
             const float* DELXI, const float* DELYI, const int32_t* NCI, const int32_t* NRI,
             const float* RADIUSI, const char* DATFIL, int32_t DATFIL_length,
             const int32_t* IZCHANI, const float* DVALI, const int32_t* MAXCHN,
             const int32_t* IGLOG, const int32_t* IDIR, float* DATMIN, float* DATMAX,
             const float* GRDROT, int32_t* IERR) {
  return ostrel::gridding::exported_minc(ostrel::gridding::older_profile(), solver_counter, OUTFIL,
                                         OUTFIL_length, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI,
                                         DATFIL, DATFIL_length, IZCHANI, DVALI, MAXCHN, IGLOG, IDIR,
                                         DATMIN, DATMAX, GRDROT, IERR);
}

int32_t GEOROT(const char* INFILE, int32_t INFILE_length, const char* OUTFIL, int32_t OUTFIL_length,
               const float* DELXI, const float* DELYI, const float* XI, const float* YI,
               const int32_t* NCI, const int32_t* NRI, const float* DELXO, const float* DELYO,
               const float* XO, const float* YO, const int32_t* NCO, const int32_t* NRO,
               float* ZOUT, const float* ROTANG, const float* XORNEW, const float* YORNEW,
               const float* XOROLD, const float* YOROLD, const float* XSCALE, const float* YSCALE,
               const int32_t* IDIR, const float*, const float* DATMIN, const float* DATMAX,
               int32_t* IERR) {
  return ostrel::gridding::exported_georot(
      ostrel::gridding::older_profile(), INFILE, INFILE_length, OUTFIL, OUTFIL_length, DELXI, DELYI,
      XI, YI, NCI, NRI, DELXO, DELYO, XO, YO, NCO, NRO, ZOUT, ROTANG, XORNEW, YORNEW, XOROLD,
      YOROLD, XSCALE, YSCALE, IDIR, DATMIN, DATMAX, IERR);
}

}  // extern "C"

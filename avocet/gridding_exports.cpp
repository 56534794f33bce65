// The routines that Avocet exports from its own build of the gridding library, MINC and
// GEOROT, with the C argument lists of the library's exports (gridding/gridding_api.h).
// Nothing in the system calls them; they are what the program offers outside callers.
// This file belongs to the executable only, which exports exactly these two symbols.
#include <cstdint>
#include <string>
#include <string_view>

#include "gridding/gridding_api.h"
#include "gridding/gridding_profile.h"
#include "gridding/minc.h"
#include "gridding/older_grid_rotation.h"

namespace {

std::string_view text(const char* pointer, int32_t length) {
  if (pointer == nullptr || length <= 0) return {};
  return {pointer, static_cast<std::size_t>(length)};
}

}  // namespace

extern "C" {

// IERR is output only in this build: every block runs 120 sweeps.
int32_t MINC(const char* OUTFIL, int32_t OUTFIL_length, const float* XOI, const float* YOI,
             const float* DELXI, const float* DELYI, const int32_t* NCI, const int32_t* NRI,
             const float* RADIUSI, const char* DATFIL, int32_t DATFIL_length,
             const int32_t* IZCHANI, const float* DVALI, const int32_t* MAXCHN,
             const int32_t* IGLOG, const int32_t* IDIR, float* DATMIN, float* DATMAX,
             const float* GRDROT, int32_t* IERR) {
  try {
    ostrel::gridding::MincRequest request;
    request.outfil = text(OUTFIL, OUTFIL_length);
    request.xoi = *XOI;
    request.yoi = *YOI;
    request.delxi = *DELXI;
    request.delyi = *DELYI;
    request.nci = *NCI;
    request.nri = *NRI;
    request.radiusi = *RADIUSI;
    request.datfil = text(DATFIL, DATFIL_length);
    request.izchani = *IZCHANI;
    request.dvali = *DVALI;
    request.maxchn = *MAXCHN;
    request.iglog = *IGLOG;
    request.idir = *IDIR;
    request.grdrot = *GRDROT;
    ostrel::gridding::MINC(request, *DATMIN, *DATMAX, *IERR, ostrel::gridding::older_profile());
    return *IERR >= 0 ? 0 : -1;
  } catch (...) {
    *IERR = -1015;
    return -1;
  }
}

int32_t GEOROT(const char* INFILE, int32_t INFILE_length, const char* OUTFIL, int32_t OUTFIL_length,
               const float* DELXI, const float* DELYI, const float* XI, const float* YI,
               const int32_t* NCI, const int32_t* NRI, const float* DELXO, const float* DELYO,
               const float* XO, const float* YO, const int32_t* NCO, const int32_t* NRO,
               float* ZOUT, const float* ROTANG, const float* XORNEW, const float* YORNEW,
               const float* XOROLD, const float* YOROLD, const float* XSCALE, const float* YSCALE,
               const int32_t* IDIR, const float*, const float* DATMIN, const float* DATMAX,
               int32_t* IERR) {
  try {
    // The source name is the text before its NUL (or the whole text without one).
    std::string_view infile = text(INFILE, INFILE_length);
    infile = infile.substr(0, infile.find('\0'));
    ostrel::gridding::GeorotRequest request;
    request.infile = std::string(infile);
    request.outfil = text(OUTFIL, OUTFIL_length);
    request.delxi = *DELXI;
    request.delyi = *DELYI;
    request.xi = *XI;
    request.yi = *YI;
    request.nci = *NCI;
    request.nri = *NRI;
    request.delxo = *DELXO;
    request.delyo = *DELYO;
    request.xo = *XO;
    request.yo = *YO;
    request.nco = *NCO;
    request.nro = *NRO;
    request.rotang = *ROTANG;
    request.xornew = *XORNEW;
    request.yornew = *YORNEW;
    request.xorold = *XOROLD;
    request.yorold = *YOROLD;
    request.xscale = *XSCALE;
    request.yscale = *YSCALE;
    request.idir = *IDIR;
    request.header_range = {*DATMIN, *DATMAX};
    request.zout = ZOUT;
    ostrel::gridding::older::GEOROT(request);
    *IERR = 0;
    return 0;
  } catch (...) {
    *IERR = -1;
    return -1;
  }
}

}  // extern "C"

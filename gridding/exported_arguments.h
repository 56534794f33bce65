// The exported MINC and GEOROT, shared by every build that exports them (the library's and
// the refinement program's), which differ only in their profile: the argument lists turned
// into requests (texts arrive as pointer and length, numbers by pointer) and the calls run
// with every failure turned into a status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gridding/grid_rotation.h"
#include "gridding/gridding_profile.h"
#include "gridding/minc.h"

namespace ostrel::gridding {

// Returns the text of an argument; a null pointer or a length below 1 gives an empty text.
inline std::string_view exported_text(const char* pointer, std::int32_t length) {
  if (pointer == nullptr || length <= 0) return {};
  return {pointer, static_cast<std::size_t>(length)};
}

inline MincRequest minc_request_of(const char* OUTFIL, std::int32_t OUTFIL_length, const float* XOI,
                                   const float* YOI, const float* DELXI, const float* DELYI,
                                   const std::int32_t* NCI, const std::int32_t* NRI,
                                   const float* RADIUSI, const char* DATFIL,
                                   std::int32_t DATFIL_length, const std::int32_t* IZCHANI,
                                   const float* DVALI, const std::int32_t* MAXCHN,
                                   const std::int32_t* IGLOG, const std::int32_t* IDIR,
                                   const float* GRDROT) {
  MincRequest request;
  request.outfil = exported_text(OUTFIL, OUTFIL_length);
  request.xoi = *XOI;
  request.yoi = *YOI;
  request.delxi = *DELXI;
  request.delyi = *DELYI;
  request.nci = *NCI;
  request.nri = *NRI;
  request.radiusi = *RADIUSI;
  request.datfil = exported_text(DATFIL, DATFIL_length);
  request.izchani = *IZCHANI;
  request.dvali = *DVALI;
  request.maxchn = *MAXCHN;
  request.iglog = *IGLOG;
  request.idir = *IDIR;
  request.grdrot = *GRDROT;
  return request;
}

// Sets the source and output lattices of a resampling request (GEOROT, GEODRAPE).
template <typename Request>
void set_lattices(Request& request, const float* DELXI, const float* DELYI, const float* XI,
                  const float* YI, const std::int32_t* NCI, const std::int32_t* NRI,
                  const float* DELXO, const float* DELYO, const float* XO, const float* YO,
                  const std::int32_t* NCO, const std::int32_t* NRO) {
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
}

inline GeorotRequest georot_request_of(
    const char* INFILE, std::int32_t INFILE_length, const char* OUTFIL, std::int32_t OUTFIL_length,
    const float* DELXI, const float* DELYI, const float* XI, const float* YI,
    const std::int32_t* NCI, const std::int32_t* NRI, const float* DELXO, const float* DELYO,
    const float* XO, const float* YO, const std::int32_t* NCO, const std::int32_t* NRO, float* ZOUT,
    const float* ROTANG, const float* XORNEW, const float* YORNEW, const float* XOROLD,
    const float* YOROLD, const float* XSCALE, const float* YSCALE, const std::int32_t* IDIR,
    const float* DATMIN, const float* DATMAX) {
  // The source name is the text before its NUL (or the whole text without one).
  std::string_view infile = exported_text(INFILE, INFILE_length);
  infile = infile.substr(0, infile.find('\0'));
  GeorotRequest request;
  request.infile = std::string(infile);
  request.outfil = exported_text(OUTFIL, OUTFIL_length);
  set_lattices(request, DELXI, DELYI, XI, YI, NCI, NRI, DELXO, DELYO, XO, YO, NCO, NRO);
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
  return request;
}

// An exported MINC call run with `profile`'s build. `solver_counter` is the build's own
// counter, which its export unit holds for the whole process: calls made one after
// another so give the grids they have always given. IERR receives the status; returns 0
// when it is 0 or 1 (the grid was written), else -1.
inline std::int32_t exported_minc(
    const GriddingProfile& profile, std::int32_t& solver_counter, const char* OUTFIL,
    std::int32_t OUTFIL_length, const float* XOI, const float* YOI, const float* DELXI,
    const float* DELYI, const std::int32_t* NCI, const std::int32_t* NRI, const float* RADIUSI,
    const char* DATFIL, std::int32_t DATFIL_length, const std::int32_t* IZCHANI, const float* DVALI,
    const std::int32_t* MAXCHN, const std::int32_t* IGLOG, const std::int32_t* IDIR, float* DATMIN,
    float* DATMAX, const float* GRDROT, std::int32_t* IERR) {
  try {
    MincRequest request =
        minc_request_of(OUTFIL, OUTFIL_length, XOI, YOI, DELXI, DELYI, NCI, NRI, RADIUSI, DATFIL,
                        DATFIL_length, IZCHANI, DVALI, MAXCHN, IGLOG, IDIR, GRDROT);
    request.iterations = *IERR;
    const MincResult result = MINC(request, solver_counter, profile);
    *DATMIN = result.range.minimum;
    *DATMAX = result.range.maximum;
    *IERR = result.mask_row_unread ? 1 : 0;
    return 0;
  } catch (const MincFailure& failure) {
    *IERR = failure.code();
  } catch (...) {
    *IERR = minc_error::file_failure;
  }
  return -1;
}

// An exported GEOROT call run with `profile`'s resampler and pause. IERR: 0, or -1 when a
// file could not be read or written; the same is returned.
inline std::int32_t exported_georot(
    const GriddingProfile& profile, const char* INFILE, std::int32_t INFILE_length,
    const char* OUTFIL, std::int32_t OUTFIL_length, const float* DELXI, const float* DELYI,
    const float* XI, const float* YI, const std::int32_t* NCI, const std::int32_t* NRI,
    const float* DELXO, const float* DELYO, const float* XO, const float* YO,
    const std::int32_t* NCO, const std::int32_t* NRO, float* ZOUT, const float* ROTANG,
    const float* XORNEW, const float* YORNEW, const float* XOROLD, const float* YOROLD,
    const float* XSCALE, const float* YSCALE, const std::int32_t* IDIR, const float* DATMIN,
    const float* DATMAX, std::int32_t* IERR) {
  try {
    GeorotRequest request =
        georot_request_of(INFILE, INFILE_length, OUTFIL, OUTFIL_length, DELXI, DELYI, XI, YI, NCI,
                          NRI, DELXO, DELYO, XO, YO, NCO, NRO, ZOUT, ROTANG, XORNEW, YORNEW, XOROLD,
                          YOROLD, XSCALE, YSCALE, IDIR, DATMIN, DATMAX);
    request.row_pause_ms = profile.resample_row_pause_ms;
    if (profile.resample != nullptr)
      profile.resample(request);
    else
      GEOROT(request);
    *IERR = 0;
  } catch (...) {
    *IERR = -1;
  }
  return *IERR;
}

}  // namespace ostrel::gridding

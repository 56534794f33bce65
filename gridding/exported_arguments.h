// The argument lists of the exported MINC and GEOROT turned into their requests, shared by
// every build that exports them (the library's and the refinement program's): texts arrive
// as pointer and length, numbers by pointer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gridding/grid_rotation.h"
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
  return request;
}

}  // namespace ostrel::gridding

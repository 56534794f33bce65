// Writing a transformed grid whose rows come from a headerless scratch file of rows,
// masked by the empty nodes of a source grid and optionally plus a plane. A grid may
// be written in several calls: the first creates the file with its header, later
// calls append rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/byte_file.h"
#include "gridding/geosoft_grid.h"

namespace ostrel::gridding {

constexpr std::int32_t never_add_plane = 112;  // ITYPE that never adds the plane

struct TrsoutRequest {
  std::string_view outfil;     // name: the text before its first NUL, else before its first blank
  ByteFile* source = nullptr;  // the source grid, read from its first row
  ByteFile* rows = nullptr;    // rows of `nbuf` float32 values, no header
  std::int32_t itype = 0;      // never_add_plane: no plane whatever `itrend` says
  std::int32_t ikeep = 0;      // negative: keep the source's empty nodes
  std::int32_t imode = 0;      // 0: create the file with its header; else append rows
  std::int32_t idir = 1;       // KX of the header; the caller supplies rows in that order
  std::int32_t itrend = 0;     // 1: add the plane
  float x0 = 0, y0 = 0;        // lower-left node
  float delx = 1, dely = 1;
  float dval = grid_dummy;       // ZMIN, ZMAX, ZMED, ZMEA and ZVAR of a new header
  std::int32_t ne = 0, nv = 0;   // columns and rows written
  std::int32_t nbuf = 0;         // values per row of the rows file
  std::int32_t ioff = 0;         // column offset into the rows
  std::int32_t joff = 0;         // row offset into the rows file
  float a0 = 0, ax = 0, ay = 0;  // plane a0 + ax (i-1) delx + ay (j-1) dely
};

struct TrsoutResult {
  GridRange range;         // of the values written; empty_grid_range when none
  std::string range_line;  // "Transformed range : " with both values, CR LF (new files only)
};

// Writes or extends the grid. A failed file call throws FileError; a file this call
// created is removed.
TrsoutResult TRSOUT(const TrsoutRequest& request);

}  // namespace ostrel::gridding

// The working state of one minimum-curvature gridding run: the settings that every
// routine of the run shares, the open scratch files and the block work arrays. One
// object lives for one call of MINC; only its solver counter outlives the call, handed
// back to the caller for the next one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "fileio/byte_file.h"
#include "gridding/gridding_profile.h"
#include "gridding/minc_failure.h"
#include "gridding/minc_log.h"

namespace ostrel::gridding {

struct MincState {
  explicit MincState(const GriddingProfile& p) : profile(p) { log.set_number_text(p.number_text); }
  const GriddingProfile& profile;

  // Padded lattice, block layout and solver settings.
  std::int32_t mxc = 0, mxr = 0;       // padded lattice: working lattice + 2 nodes each side
  std::int32_t nc = 0, nr = 0;         // working lattice size, then the size of one block
  std::int32_t nsec = 0, ntier = 0;    // blocks per tier, tiers
  std::int32_t lapovr = 10;            // overlap of neighbouring blocks, nodes
  std::int32_t nim = 512;              // iteration limit per block
  float epsm = 1.0e-4f;                // convergence tolerance
  std::int32_t solver_counter = 0;     // spacing of the relaxation-factor reductions (CURVMN)
  float dval = 0.0f;                   // null value
  float slope = 0.1f;                  // weighting constant of the point assignment
  float rotang = 0.0f;                 // working rotation, degrees
  float xscale = 1.0f, yscale = 1.0f;  // node spacing of the requested lattice
  float xorig = 0.0f, yorig = 0.0f;    // rotation centre
  float srot = 0.0f, crot = 1.0f;      // sine and cosine of the rotation

  // Working lattice in cell units.
  float xo = 0.0f, yo = 0.0f;  // lower-left node
  float del = 1.0f;            // node spacing
  std::int32_t nco = 0, nro = 0;
  std::int32_t npmin = 1;  // data nodes a window needs to count as supported
  float radius = 0.0f;     // search radius, cells

  // Radius mask.
  std::int32_t ihwind = 0;          // half window, nodes
  std::int32_t mxcq = 0, mxrq = 0;  // mask lattice: working lattice + ihwind each side
  std::int32_t maxq = 0, maxg = 0;  // mask or grid rows assembled per chunk

  // Record lengths in 4-byte words: mask file, point-chain file, section file.
  std::int32_t imlen = 0, irlen = 0, islen = 0;

  // Files.
  MincLog log;
  ByteFile grid_rows;  // finished working-lattice rows, bottom first
  ByteFile mask;       // node codes of the mask lattice
  ByteFile points;     // the caller's point file
  ByteFile chains;     // per-block chains of point records
  ByteFile sections;   // solved blocks of the current tier
  ByteFile clipped;    // grid rows after blanking

  // Point records.
  std::int32_t izchan = 1;  // value gridded, 1-based
  std::int32_t maxchn = 1;  // values per record after x and y
  std::int32_t iglog = 1;   // value scale
  std::int32_t maxrec = 0;  // highest point-chain record written
  std::int32_t npb3 = 0;    // words of points in one chain record (3 per point)

  // Rows written: grid rows, mask rows.
  std::int32_t grid_rows_written = 0, mask_rows_written = 0;

  // Coarse regional grid.
  std::int32_t mc = 0, mr = 0;      // size
  std::int32_t irxo = 0, iryo = 0;  // padded-lattice node of the regional origin
  std::int32_t mdel = 4;            // spacing in working nodes
  std::vector<float> rg;            // values

  // Saved strips that join a block to its left and lower neighbours (3 per row or column).
  std::vector<float> zl, zb;

  // Block work arrays: node values, node codes, 6 coefficients per node.
  std::vector<float> zg;
  std::vector<std::int32_t> iqd;
  std::vector<float> b;
  std::vector<float> xyz;  // one chain record of points
};

}  // namespace ostrel::gridding

// The old mesh of the inversion and the refined mesh built from it: uniform cells of the
// refined sizes over the core, the old padding cells kept at the sides and the bottom.
// Arrays hold cell 1 at index 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gridding/gridding_frame.h"
#include "ubc/mesh_position.h"

namespace ostrel::avocet {

class RunLog;
struct Setup;

// One axis of a mesh: widths, nodes (one more) and centres.
struct Axis {
  std::vector<double> MESH;   // cell widths, from the west, south or top
  std::vector<double> NODE;   // cell edges, one more than the cells
  std::vector<double> MIDPT;  // cell centres
  int count() const { return static_cast<int>(MESH.size()); }
  // Fills nodes and centres from the origin; `down` for z, whose nodes fall. Each node is
  // held to the micrometre, so that a node summed over other widths (a tile's from its own
  // origin) is the same value as the refined mesh's.
  void build(double origin, bool down);
  double mesh(int i) const { return MESH[static_cast<std::size_t>(i - 1)]; }
  double node(int i) const { return NODE[static_cast<std::size_t>(i - 1)]; }
  double mid(int i) const { return MIDPT[static_cast<std::size_t>(i - 1)]; }
};

using ubc::snapped_position;

// Where positions are counted from when they are handed to the gridding (32-bit reals).
inline double gridding_offset(double first_node) { return gridding::gridding_frame(first_node); }

struct Mesh3 {
  Axis x, y, z;    // z counts layers from the top down
  double XOR = 0;  // west edge
  double YOR = 0;  // south edge
  double ZOR = 0;  // top edge
  int MX() const { return x.count(); }
  int MY() const { return y.count(); }
  int MZ() const { return z.count(); }
};

// Model values in model-file order: z fastest, then x, then y.
inline std::size_t cell(int nx, int nz, int i, int j, int k) {
  return (static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nx) +
          static_cast<std::size_t>(i - 1)) *
             static_cast<std::size_t>(nz) +
         static_cast<std::size_t>(k - 1);
}

struct Refinement {
  Mesh3 old;  // the inversion's mesh
  // Old cells kept as they are outside the refined core: at the west and east, south and
  // north ends (4 each, or outside the setup's sub-region), and layers at the bottom.
  int IXSKIP_START = 4;
  int IXSKIP_END = 4;
  int IYSKIP_START = 4;
  int IYSKIP_END = 4;
  int IZSKIP = 4;
  double DX = 0;     // old core cell size along x: the first cell after the kept ones
  double DY = 0;     // the same along y
  double DZ = 0;     // the old top layer's thickness
  double DXREF = 0;  // refined cell sizes (the setup's XSTEP, YSTEP, ZSTEP)
  double DYREF = 0;
  double DZREF = 0;
  int MXREF = 0;  // refined cell counts, kept cells included
  int MYREF = 0;
  int MZREF = 0;
  Mesh3 ref;  // the refined mesh
};

// Reads the old mesh. Throws Failure.
Mesh3 read_old_mesh(const std::string& path);

// Works out the skip counts, the refined counts and the old core sizes. Throws Stop with
// one sentence when the setup would run past the mesh.
void plan_refinement(const Setup& setup, Refinement& r, RunLog& log);

// Builds the refined widths, nodes and centres.
void build_refined_mesh(const Setup& setup, Refinement& r);

}  // namespace ostrel::avocet

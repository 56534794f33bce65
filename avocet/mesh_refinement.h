// The old mesh of the inversion and the refined mesh built from it: uniform cells of the
// refined sizes over the core, the old padding cells kept at the sides and the bottom.
// Arrays hold cell 1 at index 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::avocet {

class RunLog;
struct Setup;

// One axis of a mesh: widths, nodes (one more) and centres.
struct Axis {
  std::vector<float> MESH;   // cell widths, from the west, south or top
  std::vector<float> NODE;   // cell edges, one more than the cells
  std::vector<float> MIDPT;  // cell centres
  int count() const { return static_cast<int>(MESH.size()); }
  // Fills nodes and centres from the origin; `down` for z, whose nodes fall.
  void build(float origin, bool down);
  float mesh(int i) const { return MESH[static_cast<std::size_t>(i - 1)]; }
  float node(int i) const { return NODE[static_cast<std::size_t>(i - 1)]; }
  float mid(int i) const { return MIDPT[static_cast<std::size_t>(i - 1)]; }
};

struct Mesh3 {
  Axis x, y, z;   // z counts layers from the top down
  float XOR = 0;  // west edge
  float YOR = 0;  // south edge
  float ZOR = 0;  // top edge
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
  float DX = 0;     // old core cell size along x: the first cell after the kept ones
  float DY = 0;     // the same along y
  float DZ = 0;     // the old top layer's thickness
  float DXREF = 0;  // refined cell sizes (the setup's XSTEP, YSTEP, ZSTEP)
  float DYREF = 0;
  float DZREF = 0;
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

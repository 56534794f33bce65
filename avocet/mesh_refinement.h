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
  std::vector<float> MESH, NODE, MIDPT;
  int count() const { return static_cast<int>(MESH.size()); }
  // Fills nodes and centres from the origin; `down` for z, whose nodes fall.
  void build(float origin, bool down);
  float mesh(int i) const { return MESH[static_cast<std::size_t>(i - 1)]; }
  float node(int i) const { return NODE[static_cast<std::size_t>(i - 1)]; }
  float mid(int i) const { return MIDPT[static_cast<std::size_t>(i - 1)]; }
};

struct Mesh3 {
  Axis x, y, z;
  float XOR = 0, YOR = 0, ZOR = 0;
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
  Mesh3 old;
  int IXSKIP_START = 4, IXSKIP_END = 4, IYSKIP_START = 4, IYSKIP_END = 4, IZSKIP = 4;
  float DX = 0, DY = 0, DZ = 0;           // old core cell sizes
  float DXREF = 0, DYREF = 0, DZREF = 0;  // refined cell sizes
  int MXREF = 0, MYREF = 0, MZREF = 0;
  Mesh3 ref;
};

// Reads the old mesh. Throws meshbox::Failure.
Mesh3 read_old_mesh(const std::string& path);

// Works out the skip counts, the refined counts and the old core sizes. Throws Stop with
// one sentence when the setup would run past the mesh.
void plan_refinement(const Setup& setup, Refinement& r, RunLog& log);

// Builds the refined widths, nodes and centres.
void build_refined_mesh(const Setup& setup, Refinement& r);

}  // namespace ostrel::avocet

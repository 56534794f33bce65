// The UBC mesh as its file holds it: the origin (west edge, south edge, top) and the cell
// widths of each axis, from which the counts follow. The setup program holds its meshes in
// 64-bit reals, the console programs in 32-bit ones; each writes and reads its own kind, so
// a width goes back to its file exactly as it was read.
//
// What may follow the widths, the extension lines of a draped or layered mesh, is held
// beside it: the settings of those lines, and the node values they carry.
#pragma once

#include <vector>

namespace ostrel::ubc {

template <class Real>
struct BasicMesh {
  Real x0 = 0, y0 = 0, z0 = 0;                     // west edge, south edge, top
  std::vector<Real> x_widths, y_widths, z_widths;  // west to east, south to north, top down

  int nx() const { return static_cast<int>(x_widths.size()); }
  int ny() const { return static_cast<int>(y_widths.size()); }
  int nz() const { return static_cast<int>(z_widths.size()); }

  bool operator==(const BasicMesh&) const = default;
};

// The setup program's mesh.
using Mesh = BasicMesh<double>;
// The console programs' mesh.
using Mesh32 = BasicMesh<float>;

// The extension lines. Nothing is written after the widths unless write_extension is set.
struct MeshExtension {
  bool write_extension = false;
  bool has_topography = false;  // a topography block, written for format codes 2 to 5
  int format_code = 0;          // "Mesh format: "; 5 for a draped mesh
  int air_cells = 0;            // "Number of air cells: " when above 0
  int sea_cells = 0;            // "Number of sea cells: " when above 0
  bool trapezoid = false;       // a block of trapezoid node positions
  float drape_top = 0;          // "Mesh topo drape: " for code 5, when the top is above the base
  float drape_base = 0;
};

// The node values of the extension blocks, (ny + 1) rows of (nx + 1) nodes, the south row
// first and each row west to east.
struct MeshNodes {
  std::vector<float> topography;     // elevation of each node
  std::vector<double> trapezoid_xy;  // x and y of each node
};

}  // namespace ostrel::ubc

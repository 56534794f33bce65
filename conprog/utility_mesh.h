// The UBC mesh as the console programs hold it, read in free format, and the boxes of
// cells they select from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ubc/mesh.h"

namespace ostrel::conprog {

class Console;

// Cell counts, origin and widths as read; the nodes follow from them. Cells and nodes are
// numbered from 1 through the accessors; the vectors hold them from index 0. Positions are
// held in 64 bits: at a UTM northing a 32-bit real steps by a metre, and nodes summed in it
// drift by half a metre a cell.
struct UtilityMesh {
  std::int32_t NX = 0, NY = 0, NZ = 0;  // cells west to east, south to north, top down
  double XOR = 0, YOR = 0, ZOR = 0;     // west edge, south edge, top elevation
  std::vector<double> XMESH, YMESH, ZMESH;
  std::vector<double> XNODE, YNODE, ZNODE;  // ZNODE falls downwards from ZOR

  double xmesh(int i) const { return XMESH.at(static_cast<std::size_t>(i - 1)); }
  double ymesh(int j) const { return YMESH.at(static_cast<std::size_t>(j - 1)); }
  double xnode(int i) const { return XNODE.at(static_cast<std::size_t>(i - 1)); }
  double ynode(int j) const { return YNODE.at(static_cast<std::size_t>(j - 1)); }
  double znode(int k) const { return ZNODE.at(static_cast<std::size_t>(k - 1)); }
  // Returns NX × NY × NZ.
  std::size_t cell_count() const {
    return static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY) *
           static_cast<std::size_t>(NZ);
  }
};

// Returns the nodes of an axis: the origin, then the origin plus the sum of the widths up to
// each node, summed in 64 bits and taken to the nearest micrometre, so that a node the file
// puts at a decimal position is the value that position reads as (a station written on it
// stands on it). `sign` -1 makes depths fall.
std::vector<double> axis_nodes(double origin, const std::vector<double>& widths, double sign);

// A box of whole cells, first and last cell of each axis, inclusive.
struct CellBox {
  std::int32_t IXS = 1, IXE = 1, IYS = 1, IYE = 1, IZS = 1, IZE = 1;
};

// Returns the box of every cell of the mesh.
CellBox whole_mesh(const UtilityMesh& mesh);

// Returns the cells of the box as a mesh of their own: its origin the box's west, south and
// top nodes.
ubc::Mesh window_of(const UtilityMesh& mesh, const CellBox& box);

// Whether a failed allocation stops with the program's own " error allocating <array>"
// message (Sparrow, Petrel) or as the platform's out-of-memory error (Linnet, Dunlin).
enum class AllocationMessages { Own, Platform };

// Reads the mesh file: counts, origin, then the x, y and z widths, each read beginning on
// a new line; whatever follows the z widths is not read. Throws Failure.
UtilityMesh read_mesh(const std::string& name, AllocationMessages messages);

// Writes the three range lines of the box: " x mesh range : " with the x of its west and
// east nodes, " y mesh range : " likewise, " z mesh range : " with its top and bottom.
void print_mesh_ranges(Console& console, const UtilityMesh& mesh, const CellBox& box);

}  // namespace ostrel::conprog

// The existing inversion mesh that Kestrel holds while refining an inversion: cell
// counts, origin, widths, the nodes and centres derived from them, the padding and core
// limits, the layer counts of a layered mesh, and the topography and trapezoid blocks that
// a mesh file may carry.
//
// Arrays are 0-based: x_nodes[0] is the west edge (node 1 of the mesh file's numbering).
// Two-dimensional node grids are stored row by row, row 0 being the south row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/prompt.h"
#include "kestrel/files/mesh_grid.h"

namespace ostrel::kestrel {

struct inversion_model;

// The value held for an unknown topography node and an inactive model cell.
inline constexpr float unknown_value = -1.0E32f;

// Node positions and search tables of a trapezoidal mesh.
struct trapezoid_grid {
  double search_hint = 0;  // handed to the trapezoid search with every call
  double mean_angle = 0;   // mean bearing of the node rows, degrees
  double angle_sin = 0;
  double angle_cos = 0;
  // x and y of node (row, column): node_xy[2 * (row * (nx + 1) + column) + 0 or 1].
  std::vector<double> node_xy;
  // Work table of the trapezoid search: 3 x 2 values a node.
  std::vector<double> cell_coefficients;
  // Per node column: least x, greatest x, least u, greatest u (4 values a column).
  std::vector<double> column_ranges;
  // Per node row: least y, greatest y, least v, greatest v (4 values a row).
  std::vector<double> row_ranges;
};

struct inversion_mesh : mesh_grid {
  bool mesh_loaded = false;
  std::string mesh_path;
  // 0 plain; 1 layered inversion file; 2, 3, 4 regular, nonuniform, trapezoidal
  // inversion file (4 also for a trapezoid block); 5 draped; -100 while reading segments.
  int mesh_format = 0;
  double x0 = 0, y0 = 0, z0 = 0;  // west edge, south edge, top
  int air_cells = 0, sea_cells = 0, earth_cells = 0;
  bool has_topography = false;
  float topography_min = 0, topography_max = 0;
  float drape_top = 0, drape_base = 0, drape_depth = 0;
  // (ny + 1) rows of (nx + 1) node elevations, south row first.
  std::vector<float> node_topography;
  std::vector<float> cell_topography;  // ny rows of nx cells
  std::vector<int> top_node_index;     // ny rows of nx cells
  bool is_trapezoidal = false;
  trapezoid_grid trapezoid;
  int pad_west = 0, pad_east = 0, pad_south = 0, pad_north = 0, pad_top = 0, pad_bottom = 0;
  double core_min_x_width = 0, core_min_y_width = 0, core_min_z_width = 0;
  bool mesh_is_draped = false;
};

// A window of mesh nodes, numbered from 1 as in a mesh file: the cells between node
// x_first and node x_last (x_last - x_first cells), and alike along y and z.
struct node_window {
  int x_first = 1, x_last = 1;
  int y_first = 1, y_last = 1;
  int z_first = 1, z_last = 1;
};

// Returns the window of every node of an nx x ny x nz mesh.
inline node_window whole_mesh_window(int nx, int ny, int nz) {
  return {1, nx + 1, 1, ny + 1, 1, nz + 1};
}

// Returns the position of node (row, column) in a grid of nodes with nx + 1 columns.
inline std::size_t node_grid_index(int nx, int row, int column) {
  return static_cast<std::size_t>(row) * (static_cast<std::size_t>(nx) + 1) + column;
}

// Sizes the width, node, reversed-node and centre arrays for nx x ny x nz cells, zeroed.
void allocate_mesh_arrays(inversion_mesh& mesh, int nx, int ny, int nz);

// Clears the loaded flag, topography, trapezoid, format and layer counts of the mesh
// (leaving counts, origin and arrays), then resets the model state.
void reset_mesh_state(inversion_mesh& mesh, inversion_model& model);

// Empties the mesh and the model and sets the model's defaults; deletes a leftover
// "~model.tmp" in the current folder.
void reset_mesh_and_model(inversion_mesh& mesh, inversion_model& model);

// Derives nodes, reversed z nodes, centres, padding counts and core minimum widths from
// the format, counts, origin and widths. A width of 0 or less shows a message and sets
// the count of its axis to 0; returns 0, or -1 after such a message.
int check_mesh_cells(inversion_mesh& mesh, Prompt& prompter);

// Computes the mean row angle, its sine and cosine and the column and row ranges of a
// trapezoidal mesh from its node positions.
void build_trapezoid_tables(int nx, int ny, trapezoid_grid& trapezoid);

}  // namespace ostrel::kestrel

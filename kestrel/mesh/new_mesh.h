// The new mesh that the mesh design builds and the inversion writer writes and fills:
// cell counts, widths, nodes and centres of each axis, an empty model on it, the core
// node indices and the limits of the whole mesh.
//
// Arrays are 0-based: x_nodes[0] is node 1, the west edge; z_nodes[0] is the top and
// z_nodes decreases downwards. Node and core indices are 1-based, as in a mesh file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "kestrel/files/mesh_grid.h"
#include "kestrel/files/mesh_window_writer.h"

namespace ostrel::kestrel {

// Returns `bytes` of zeroed storage from calloc (free it with std::free), or null. A large
// block is marked for huge pages, so that a model first read or written costs one fault
// per huge page instead of one per small page.
void* allocate_zeroed(std::size_t bytes);

// Hands out storage that is zero already (calloc), and leaves elements made without a
// value as they are: a large model then costs nothing until it is written, as the system
// gives out pages of zeros on first use.
template <class T>
struct zeroed_allocator {
  using value_type = T;
  zeroed_allocator() = default;
  template <class U>
  zeroed_allocator(const zeroed_allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = allocate_zeroed(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const zeroed_allocator&, const zeroed_allocator&) { return true; }
};

// Model values of a new mesh.
using model_values = std::vector<float, zeroed_allocator<float>>;

struct new_mesh : mesh_grid {
  // nx x ny x nz values laid out as by model_cell_index (kestrel/files/model_cell_order.h);
  // all 0 when built.
  model_values model;
  // First and last core node index of x, y and z (1-based): the core inside the padding,
  // or the refined area of a refined mesh.
  std::array<int, 3> core_first{1, 1, 1}, core_last{1, 1, 1};
  // Limits of the whole mesh, padding included.
  double total_west = 0, total_east = 0, total_south = 0, total_north = 0;
  double total_top = 0, total_bottom = 0;
};

// Sizes every array for nx x ny x nz cells; widths, nodes and the model start at 0.
void allocate_new_mesh(new_mesh& mesh, int nx, int ny, int nz);

// Sets the nodes from the first node of each axis and the widths (z going down), then
// the centres and the reversed z nodes.
void derive_nodes(new_mesh& mesh, double west, double south, double top);

// Returns the arrays of a mesh grid as the mesh file writer takes them, without
// topography (the existing mesh's own overload adds its topography and trapezoid nodes).
mesh_geometry geometry_of(const mesh_grid& grid);

}  // namespace ostrel::kestrel

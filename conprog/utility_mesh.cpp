/*
 * Reads a mesh file into a UtilityMesh, derives node positions from origin and widths, and takes
 * windows and ranges of boxes of cells. read_mesh reads the counts and origin, then the widths,
 * moves the reader's ubc::Mesh into the struct and builds the three node arrays with axis_nodes.
 * Each sizing step runs inside `allocating`, so running out of memory ends as a Stop naming the
 * array or as std::bad_alloc, as AllocationMessages says. window_of and print_mesh_ranges take the
 * box's 1-based inclusive bounds through the accessors.
 */
#include "conprog/utility_mesh.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "conprog/console.h"
#include "conprog/file_names.h"
#include "ubc/mesh_file_reader.h"
#include "ubc/mesh_position.h"

namespace ostrel::conprog {
namespace {

// Runs `work`, which sizes the array `name`; a failed allocation stops with the
// program's own message when asked to.
template <typename Work>
void allocating(const char* name, AllocationMessages messages, Work work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    // With Own, the Stop names the array, e.g. " error allocating xnode"; otherwise the bad_alloc
    // is rethrown unchanged.
    if (messages == AllocationMessages::Own) throw Stop(std::string(" error allocating ") + name);
    throw;
  } catch (const std::length_error&) {  // an absurd size
    // A size beyond what a vector can hold becomes bad_alloc under Platform, so both cases reach
    // the caller as the same out-of-memory error.
    if (messages == AllocationMessages::Own) throw Stop(std::string(" error allocating ") + name);
    throw std::bad_alloc();
  }
}

}  // namespace

std::vector<double> axis_nodes(double origin, const std::vector<double>& widths, double sign) {
  // One more node than widths: origin 100 with widths {10, 20} and sign 1 gives {100, 110, 130};
  // ZOR 0 with {5, 5} and sign -1 gives {0, -5, -10}.
  std::vector<double> nodes(widths.size() + 1);
  double sum = origin;
  nodes[0] = origin;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The running sum stays unrounded and only each stored node is snapped, so one node's rounding
    // is not carried into the next.
    sum += sign * widths[i];
    nodes[i + 1] = ubc::snapped_position(sum);
  }
  return nodes;
}

CellBox whole_mesh(const UtilityMesh& mesh) { return {1, mesh.NX, 1, mesh.NY, 1, mesh.NZ}; }

ubc::Mesh window_of(const UtilityMesh& mesh, const CellBox& box) {
  const auto cells = [](const std::vector<double>& widths, int first, int last) {
    // Cells first..last sit at indices first-1 through last-1: a box from 2 to 3 takes widths[1]
    // and widths[2].
    return std::vector<double>(widths.begin() + (first - 1), widths.begin() + last);
  };
  return {mesh.xnode(box.IXS),
          mesh.ynode(box.IYS),
          mesh.znode(box.IZS),
          cells(mesh.XMESH, box.IXS, box.IXE),
          cells(mesh.YMESH, box.IYS, box.IYE),
          cells(mesh.ZMESH, box.IZS, box.IZE)};
}

UtilityMesh read_mesh(const std::string& name, AllocationMessages messages) {
  ubc::MeshFileReader64 reader(native_path(name), name);
  reader.read_counts_and_origin();
  // The widths are read before anything is sized by the counts: counts far beyond the
  // file end at its end, not at an allocation.
  for (const char* array : {"xmesh", "ymesh", "zmesh"})
    allocating(array, messages, [&] { reader.read_widths(); });
  // take() consumes the reader, so its width vectors can be moved out below rather than copied.
  ubc::Mesh file = std::move(reader).take();
  UtilityMesh mesh;
  mesh.NX = file.nx();
  mesh.NY = file.ny();
  mesh.NZ = file.nz();
  mesh.XOR = file.x0;
  mesh.YOR = file.y0;
  mesh.ZOR = file.z0;
  mesh.XMESH = std::move(file.x_widths);
  mesh.YMESH = std::move(file.y_widths);
  mesh.ZMESH = std::move(file.z_widths);
  allocating("xnode", messages, [&] { mesh.XNODE = axis_nodes(mesh.XOR, mesh.XMESH, 1.0); });
  allocating("ynode", messages, [&] { mesh.YNODE = axis_nodes(mesh.YOR, mesh.YMESH, 1.0); });
  allocating("znode", messages, [&] { mesh.ZNODE = axis_nodes(mesh.ZOR, mesh.ZMESH, -1.0); });
  return mesh;
}

void print_mesh_ranges(Console& console, const UtilityMesh& mesh, const CellBox& box) {
  using fortio::FreeRecord;
  console.record(FreeRecord()
                     .text(" x mesh range : ")
                     .number(mesh.xnode(box.IXS))
                     .number(mesh.xnode(box.IXE + 1)));
  console.record(FreeRecord()
                     .text(" y mesh range : ")
                     .number(mesh.ynode(box.IYS))
                     .number(mesh.ynode(box.IYE + 1)));
  console.record(FreeRecord()
                     .text(" z mesh range : ")
                     .number(mesh.znode(box.IZS))
                     .number(mesh.znode(box.IZE + 1)));
}

}  // namespace ostrel::conprog

/*
 * Reads a mesh file into a UtilityMesh, derives its node coordinates, and gives a cell box's
 * sub-mesh and printed ranges. Counts, origin and the three width lists are read first; node
 * arrays are then sized and filled by summing widths from the origin, with z falling. Allocation
 * failures may become the program's own stop message.
 */
#include "meshbox/utility_mesh.h"

#include <new>
#include <stdexcept>

#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "meshbox/console.h"
#include "meshbox/file_names.h"

namespace ostrel::meshbox {
namespace {

// Runs `work`, which sizes the array `name`; a failed allocation stops with the
// program's own message when asked to.
template <typename Work>
void allocating(const char* name, AllocationMessages messages, Work work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    // With own messages the failure becomes a Stop naming the array; otherwise it is rethrown
    // unchanged.
    if (messages == AllocationMessages::Own) throw Stop(std::string(" error allocating ") + name);
    throw;
  } catch (const std::length_error&) {  // an absurd size
    if (messages == AllocationMessages::Own) throw Stop(std::string(" error allocating ") + name);
    // A length_error is turned into bad_alloc, so callers see one kind of allocation failure.
    throw std::bad_alloc();
  }
}

// Each node from the one before, in 32-bit floating point; `sign` -1 makes depths fall.
void derive_nodes(float origin, const std::vector<float>& widths, float sign,
                  std::vector<float>& nodes) {
  nodes[0] = origin;
  // There is one more node than widths; for example origin 100, widths 10 and 20, and sign -1 give
  // 100, 90, 70.
  for (std::size_t i = 0; i < widths.size(); ++i) nodes[i + 1] = nodes[i] + sign * widths[i];
}

}  // namespace

// Cell indices are 1-based and inclusive, so the whole mesh runs from 1 to each count.
CellBox whole_mesh(const UtilityMesh& mesh) { return {1, mesh.NX, 1, mesh.NY, 1, mesh.NZ}; }

ubc::Mesh32 window_of(const UtilityMesh& mesh, const CellBox& box) {
  const auto cells = [](const std::vector<float>& widths, int first, int last) {
    // The 1-based inclusive cells first..last map to the 0-based widths first-1 through last-1;
    // for example cells 2 to 4 take widths[1..3].
    return std::vector<float>(widths.begin() + (first - 1), widths.begin() + last);
  };
  return {mesh.xnode(box.IXS),
          mesh.ynode(box.IYS),
          mesh.znode(box.IZS),
          cells(mesh.XMESH, box.IXS, box.IXE),
          cells(mesh.YMESH, box.IYS, box.IYE),
          cells(mesh.ZMESH, box.IZS, box.IZE)};
}

UtilityMesh read_mesh(const std::string& name, AllocationMessages messages) {
  const fortio::InputText input(native_path(name));
  const std::string_view text = input.view();
  fortio::BufferLines lines(text);
  fortio::ListReader reader(lines);
  UtilityMesh mesh;
  const auto fail = [&](const std::string& why) -> Failure {
    return Failure("cannot read the mesh file '" + name + "', line " +
                   std::to_string(reader.line_number()) + ": " + why);
  };
  try {
    reader.read_values(mesh.NX, mesh.NY, mesh.NZ);
    reader.read_values(mesh.XOR, mesh.YOR, mesh.ZOR);
    if (mesh.NX < 1 || mesh.NY < 1 || mesh.NZ < 1)
      throw fail("the cell counts must be at least 1, not " + std::to_string(mesh.NX) + " " +
                 std::to_string(mesh.NY) + " " + std::to_string(mesh.NZ));
    // The widths are read before anything is sized by the counts: counts far beyond the
    // file end at its end, not at an allocation.
    const auto read_widths = [&](std::vector<float>& widths, std::int32_t count,
                                 const char* array) {
      allocating(array, messages, [&] { reader.read(widths, static_cast<std::size_t>(count)); });
    };
    read_widths(mesh.XMESH, mesh.NX, "xmesh");
    read_widths(mesh.YMESH, mesh.NY, "ymesh");
    read_widths(mesh.ZMESH, mesh.NZ, "zmesh");
  } catch (const fortio::ReadError& error) {
    // Read faults get the file name and the reader's current line put in front.
    throw fail(error.what());
  }
  // Node arrays are sized from the widths actually read, one more each, not from the counts.
  allocating("xnode", messages, [&] { mesh.XNODE.resize(mesh.XMESH.size() + 1); });
  allocating("ynode", messages, [&] { mesh.YNODE.resize(mesh.YMESH.size() + 1); });
  allocating("znode", messages, [&] { mesh.ZNODE.resize(mesh.ZMESH.size() + 1); });
  derive_nodes(mesh.XOR, mesh.XMESH, 1.0f, mesh.XNODE);
  derive_nodes(mesh.YOR, mesh.YMESH, 1.0f, mesh.YNODE);
  derive_nodes(mesh.ZOR, mesh.ZMESH, -1.0f, mesh.ZNODE);
  return mesh;
}

void print_mesh_ranges(Console& console, const UtilityMesh& mesh, const CellBox& box) {
  using fortio::FreeRecord;
  // Each axis range runs from the first node of the first cell to the node after the last cell; in
  // z, with positive widths, the first is the higher elevation.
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

}  // namespace ostrel::meshbox

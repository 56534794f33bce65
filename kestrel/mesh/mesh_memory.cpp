/*
 * Weighs a mesh's memory before it is built: mesh_memory_needed adds 4 bytes a cell to 64 bytes a
 * column node, check_mesh_memory compares that with the free memory available_memory reports and
 * throws Failure with the sentence cells_and_need builds, and mesh_memory_failure gives that
 * sentence for an allocation that failed all the same.
 */
#include "kestrel/mesh/mesh_memory.h"

#include <limits>

#include "common/memory_budget.h"
#include "common/number_format.h"
#include "failure/failure.h"

namespace ostrel::kestrel {
namespace {

// Per column: the topography's node, cell and top-cell grids and the observed datum kept.
constexpr double column_bytes = 64;
constexpr double cell_bytes = sizeof(float);

// Counts and bytes are doubles so that large meshes do not overflow, and a figure past what
// uint64_t or long long holds is printed in general form instead.
std::string cells_and_need(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  const double cells = static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(nz);
  const double bytes = mesh_memory_needed(nx, ny, nz);
  const double most = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  const std::string size = bytes < most ? memory_size_text(static_cast<std::uint64_t>(bytes))
                                        : general_text(bytes) + " bytes";
  const std::string count =
      cells < 1e18 ? integer_text(static_cast<long long>(cells)) : general_text(cells);
  return "the mesh of " + count + " cells needs " + size + " of memory";
}

}  // namespace

double mesh_memory_needed(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  const double x = static_cast<double>(nx), y = static_cast<double>(ny);
  // For 100 x 100 x 100 cells: 1,000,000 x 4 = 4,000,000 bytes plus 101 x 101 x 64 = 652,864, so
  // 4,652,864 bytes.
  return x * y * static_cast<double>(nz) * cell_bytes + (x + 1) * (y + 1) * column_bytes;
}

void check_mesh_memory(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  const auto room = available_memory();
  // With no free-memory figure the check passes.
  if (!room || mesh_memory_needed(nx, ny, nz) <= static_cast<double>(*room)) return;
  throw Failure(cells_and_need(nx, ny, nz) + ", more than the " + memory_size_text(*room) +
                " this computer has free");
}

std::string mesh_memory_failure(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  return cells_and_need(nx, ny, nz) + ", more than this computer could give";
}

}  // namespace ostrel::kestrel

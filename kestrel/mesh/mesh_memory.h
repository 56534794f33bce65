// The memory a run on a new mesh takes, weighed before the mesh is built: a mesh too large
// for the computer is refused with a sentence naming its cells and the memory they need.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::kestrel {

// Returns the bytes a run on a mesh of nx x ny x nz cells holds at most at once: its model
// (4 bytes a cell) and the grids of a few values per column (topography, observed data).
double mesh_memory_needed(std::int64_t nx, std::int64_t ny, std::int64_t nz);

// Throws Failure when such a mesh cannot be built here ("the mesh of N cells needs X of
// memory, more than the Y this computer has free").
void check_mesh_memory(std::int64_t nx, std::int64_t ny, std::int64_t nz);

// Returns the reason for an allocation that failed on such a mesh all the same ("the mesh
// of N cells needs X of memory, more than this computer could give").
std::string mesh_memory_failure(std::int64_t nx, std::int64_t ny, std::int64_t nz);

}  // namespace ostrel::kestrel

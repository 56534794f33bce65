// The topography of a mesh (MKTOPO): the air cells of every column from the topography
// grid, lowered under the observation points, written in the point form (magnetic) or
// the cell-index form (gravity).
#pragma once

#include <filesystem>

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Mesh3;
struct TopographyGrid;

// `observations` is the data file just written for the mesh; an empty path when none
// was written.
void MKTOPO(const Setup& s, const Mesh3& mesh, const TopographyGrid& g,
            const std::filesystem::path& observations, const std::filesystem::path& output);

}  // namespace ostrel::avocet

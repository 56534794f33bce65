// The largest grid and model the programs make, stated once. A grid or model is sized from
// the numbers of a mesh or a setup file; a few hostile bytes there must not make a program
// fill the disk or the memory, so each size is compared with these limits (and with the
// free space of the folder it goes to) before anything is allocated or written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel {

// The most nodes of one grid: 2048 x 2048 (16 MiB of 4-byte values). A grid over the core
// of an inversion mesh at half its cell width stays far below it.
inline constexpr std::int64_t kMostGridNodes = std::int64_t{1} << 22;

// The most cells of one model: 134,217,728 (512 MiB of 4-byte values), ten times a large
// inversion.
inline constexpr std::int64_t kMostModelCells = std::int64_t{1} << 27;

// The most nodes of a working grid that a model is sampled from, node by cell (Avocet's
// topography at a third of the refined cell): as many as a model may have cells.
inline constexpr std::int64_t kMostWorkingGridNodes = kMostModelCells;

// Returns why a grid of columns x rows nodes is refused (a count below 1, or more nodes
// than kMostGridNodes), e.g. "a grid of 20000 x 20000 nodes is outside the 1 to 4194304
// nodes a grid may have"; nothing when it may be made.
std::optional<std::string> grid_size_refusal(std::int64_t columns, std::int64_t rows);

// Returns why a working grid of columns x rows nodes is refused; nothing when it may be made.
std::optional<std::string> working_grid_size_refusal(std::int64_t columns, std::int64_t rows);

// Returns why columns x rows nodes of a grid read from a file (its window copied for a run,
// a picture's samples turned into a grid) are refused: more than kMostWorkingGridNodes;
// nothing when they may be read.
std::optional<std::string> read_grid_size_refusal(std::int64_t columns, std::int64_t rows);

// Returns why `bytes` more (below 2^63) cannot be written into the folder: more than its
// free space, when the free space can be had; nothing otherwise.
std::optional<std::string> free_space_refusal(double bytes, const std::filesystem::path& folder);

}  // namespace ostrel

// Writing the smoothness weighting file "w.dat" of the outside inversion programs.
#pragma once

#include <filesystem>
#include <string_view>

namespace ostrel::kestrel {

// Writes the four blocks ws, wx, wy and wz for an nx x ny x nz mesh: one line a cell
// column (y outer, x inner), the column's values from the top, each after one blank.
// ws and wz are all 1; wx and wy take the comma-separated weights, as typed, for the top
// layers and 1 below. wx covers columns x = 1 to nx - 1, wy rows y = 1 to ny - 1.
// The mode is 2, the only one in use. A failure throws its OwnMessage: a bad weight is
// refused before the file is opened.
void write_weighting_files(int mode, std::string_view weights, const std::filesystem::path& path,
                           int nx, int ny, int nz);

}  // namespace ostrel::kestrel

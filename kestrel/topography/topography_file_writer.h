// "topo.dat", the file that tells an inversion program where the ground is: points (x,
// y and two elevations) for every method but UBC Gravity V2, which takes the air cells of
// each column by cell index. Lines end with CR LF.
#pragma once

#include <filesystem>

#include "kestrel/definition/inversion_methods.h"
#include "kestrel/files/mesh_grid.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// The part of the mesh a file covers: nodes x_first..x_last and y_first..y_last (1-based);
// its columns lie between them.
struct topography_window {
  int x_first = 1, x_last = 1, y_first = 1, y_last = 1;
};

// Point modes: the nodes first and then the columns (Corvex), or the columns only.
inline constexpr int topo_nodes_and_columns = -1, topo_columns_only = 0;

// Writes the topography of the window to `path`, replacing any file of that name. With
// shift option 1 the mesh-snapped ground comes before the true topography. The node grid
// is used in the nodes-and-columns mode only. A failure throws the OwnMessage "An error
// occurred while writing the topo file: " and the reason.
void write_topo_file(const std::filesystem::path& path, inversion_method method, int shift_option,
                     const mesh_grid& mesh, const mesh_topography& topography,
                     const topography_window& window, int point_mode);

}  // namespace ostrel::kestrel

// The four misfit grids: the observed and modelled values, their difference and the
// z-score, gridded by minimum curvature over the core of the mesh (the mesh less three
// cells on each side in x and y) at half the width of its middle x cell (at least 1),
// with a search radius of four widths of its fourth x cell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "conprog/utility_mesh.h"

namespace ostrel::plover {

struct GridWindow {
  double xo = 0, yo = 0;  // lower-left node, placed from the mesh's 64-bit nodes
  float cell = 1;         // node spacing in x and y
  std::int32_t nc = 0, nr = 0;
  float radius = 0;  // search radius; 0 blanks nothing
  // What the gridding's 32-bit positions are measured from (gridding/gridding_frame.h).
  double frame_x = 0, frame_y = 0;
  // The core of the mesh, which the grids cover.
  double core_xmin = 0, core_xmax = 0, core_ymin = 0, core_ymax = 0;
};

// Where the stations of the grids lie, so that a gridding that finds no point can say why.
class StationSpread {
 public:
  explicit StationSpread(const GridWindow& window) : window_(window) {}
  void add(double x, double y);
  // Returns why no station can be gridded, or an empty text when one lies on the core.
  std::string missing_core() const;

 private:
  GridWindow window_;
  std::int64_t count_ = 0, on_core_ = 0;
  double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
};

struct MisfitGrid {
  std::int32_t channel;  // value of the point record, 1-based
  const char* name;
};

// The grids in the order they are made. "percent_error.grd" holds the plain difference.
constexpr MisfitGrid misfit_grids[] = {
    {2, "observed.grd"}, {3, "modelled.grd"}, {4, "percent_error.grd"}, {5, "zscore_error.grd"}};

// Stops with a message when the mesh has too few cells to define the core and its
// printed ranges: at least 7 along x and y and 4 along z.
void check_mesh_size(const conprog::UtilityMesh& mesh);

// Returns the grid window of a mesh that passed check_mesh_size.
GridWindow grid_window(const conprog::UtilityMesh& mesh);

// Stops with a message when the grids of the window would have more nodes than a grid may
// have, or would not fit the free space of the working folder.
void check_grid_size(const GridWindow& window);

// Grids each channel of the point file (x, y and five values a record) into its grid in
// the working folder, in order, each grid and the gridding log "minc.log" written beside
// under a name of this process; only once all four are made are they put in place, so an
// earlier run's grids and log stay as they were until then. Stops at the first grid that
// fails, naming it and its error code, and when a file failed the file and the system's
// reason (naming the grid, not the name it was written under), when no point was found
// and no station lies on the core, where the stations and the core lie. Throws FileError
// when a grid cannot be put in place.
void grid_misfits(const GridWindow& window, const std::filesystem::path& point_file,
                  const StationSpread& stations);

}  // namespace ostrel::plover

/*
 * Grids the points file onto a lattice through the older-profile MINC and reads the written grid
 * back as raw 32-bit reals. grid_points removes any grid of that name, then fills a MincRequest
 * from the GridLattice, with no search radius or rotation. read_grid_values checks the file's size
 * before and after reading it.
 */
#include "avocet/lattice_gridding.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "avocet/topography_points.h"
#include "fileio/input_file.h"
#include "fileio/run_files.h"
#include "gridding/geosoft_grid.h"
#include "gridding/gridding_profile.h"
#include "gridding/minc.h"

namespace ostrel::avocet {

void grid_points(const GridLattice& lattice, const char* grid_file, std::int32_t& solver_counter) {
  run_record::remove_file(grid_file);  // put back should the run fail
  gridding::MincRequest request;
  request.outfil = grid_file;
  request.xoi = lattice.x0;
  request.yoi = lattice.y0;
  request.delxi = lattice.dx;
  request.delyi = lattice.dy;
  request.nci = lattice.columns;
  request.nri = lattice.rows;
  request.radiusi = 0.0f;
  request.datfil = kPointFile;
  request.izchani = 1;
  request.dvali = lattice.ignored;
  request.maxchn = 1;
  request.iglog = lattice.iglog;
  request.idir = 1;
  request.grdrot = 0.0f;
  gridding::MINC(request, solver_counter, gridding::older_profile());
}

Result<std::vector<float>> read_grid_values(const char* grid_file, std::size_t count) {
  const auto unreadable = [&](const std::string& why) {
    return Failure("cannot read the grid '" + std::string(grid_file) + "': " + why, grid_file);
  };
  std::error_code error;
  const auto size = std::filesystem::file_size(grid_file, error);
  if (error) return unreadable(error.message());
  // The header is checked before it is subtracted, so the unsigned difference cannot wrap; the
  // size check refuses a short file before any read.
  if (size < gridding::grid_header_bytes || (size - gridding::grid_header_bytes) / 4 < count)
    return unreadable("it holds fewer than " + std::to_string(count) + " values");
  const std::string grid = read_regular_file(grid_file);  // bytes, not text
  // Checked again on the bytes read, because the file can change between file_size and the read.
  if (grid.size() < gridding::grid_header_bytes + count * 4)
    return unreadable("it became shorter while it was read");
  std::vector<float> values(count);
  // The bytes are copied as they lie, so the values are taken in the host's float layout; e.g.
  // count 100 copies 400 bytes starting right after the header.
  std::memcpy(values.data(), grid.data() + gridding::grid_header_bytes, count * 4);
  return values;
}

}  // namespace ostrel::avocet

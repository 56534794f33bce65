/*
 * Derives from a mesh the window that the misfit grids cover, checks that the mesh, the node
 * counts and the free space allow the grids, and grids the point file by minimum curvature.
 * StationSpread collects where the stations lie while the table is written, so that a gridding
 * that finds no point can say where they are. Each grid and the gridding log are written under
 * names of this process and put in place only after the last grid is made.
 */
#include "plover/misfit_grids.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "common/number_format.h"
#include "common/size_limits.h"
#include "conprog/console.h"
#include "fileio/byte_file.h"
#include "fileio/run_files.h"
#include "fortio/free_format.h"
#include "gridding/gridding_frame.h"
#include "gridding/minc.h"

namespace ostrel::plover {

namespace {

constexpr std::int32_t core_margin = 3;        // cells left out on each side in x and y
constexpr std::int32_t values_per_record = 5;  // elevation, actual, modelled, difference, z-score

// The name a file of the working folder is written under until the run puts it in place.
std::string beside(std::string_view name) {
  // With process id 4321, "observed.grd" is written as "~observed.grd.4321.tmp", so two processes
  // in one folder keep their files apart.
  return "~" + std::string(name) + "." + std::to_string(::getpid()) + ".tmp";
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself holds `from` is not
  // replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

void check_mesh_size(const conprog::UtilityMesh& mesh) {
  // With a margin of 3 that is 7 cells along x and y (3 on each side and one left for the core)
  // and 4 along z.
  constexpr std::int32_t least_across = 2 * core_margin + 1, least_down = core_margin + 1;
  if (mesh.NX < least_across || mesh.NY < least_across || mesh.NZ < least_down)
    throw conprog::Stop(
        " the mesh has too few cells for the misfit grids: at least 7 along x and y"
        " and 4 along z are needed");
}

GridWindow grid_window(const conprog::UtilityMesh& mesh) {
  // The node spacing is half the middle x cell's width, never under 0.5: a middle cell 40 wide
  // gives a spacing of 20.
  float d = static_cast<float>(mesh.xmesh(mesh.NX / 2));
  if (d < 1.0f) d = 1.0f;
  GridWindow window;
  window.radius = 4.0f * static_cast<float>(mesh.xmesh(core_margin + 1));
  // A zero, negative or not-a-number radius is held as 0.
  if (!(window.radius > 0.0f)) window.radius = 0.0f;
  const double xmin = mesh.xnode(core_margin + 1), xmax = mesh.xnode(mesh.NX - core_margin);
  const double ymin = mesh.ynode(core_margin + 1), ymax = mesh.ynode(mesh.NY - core_margin);
  window.core_xmin = xmin;
  window.core_xmax = xmax;
  window.core_ymin = ymin;
  window.core_ymax = ymax;
  window.cell = d / 2.0f;
  const double cell = window.cell;
  // The lower-left node sits one spacing outside the core's lower edges.
  window.xo = xmin - cell;
  window.yo = ymin - cell;
  // Enough nodes to reach the far edge of the core. A count beyond the range of an
  // integer (or of no number) becomes the largest one, which gridding refuses.
  const auto nodes = [&](double low, double high, double origin) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const double span = (high - low) / cell + 1.0;
    if (!(std::fabs(span) < static_cast<double>(most))) return span < 0.0 ? -most : most;
    auto count = static_cast<std::int32_t>(span);
    // Truncating can stop short of the far edge, and one more node is added then: for a core from
    // 0 to 100 with spacing 10, the origin is -10 and a span of 11 gives 11 nodes ending at 90, so
    // the count becomes 12 and the last node is 100.
    if (origin + static_cast<double>(count - 1) * cell < high) ++count;
    return count;
  };
  window.nc = nodes(xmin, xmax, window.xo);
  window.nr = nodes(ymin, ymax, window.yo);
  window.frame_x = gridding::gridding_frame(window.xo);
  window.frame_y = gridding::gridding_frame(window.yo);
  return window;
}

void StationSpread::add(double x, double y) {
  // The first station sets all four bounds, so the reported ranges never include a 0 that no
  // station has.
  if (count_++ == 0) {
    xmin_ = xmax_ = x;
    ymin_ = ymax_ = y;
  }
  xmin_ = std::min(xmin_, x);
  xmax_ = std::max(xmax_, x);
  ymin_ = std::min(ymin_, y);
  ymax_ = std::max(ymax_, y);
  // A station on the core's edge counts as on it.
  if (window_.core_xmin <= x && x <= window_.core_xmax && window_.core_ymin <= y &&
      y <= window_.core_ymax)
    ++on_core_;
}

std::string StationSpread::missing_core() const {
  if (count_ == 0) return "the data files hold no datum";
  if (on_core_ > 0) return {};
  const auto range = [](double low, double high) {
    return general_text(low) + " to " + general_text(high);
  };
  return "the stations lie outside the mesh's core: stations x " + range(xmin_, xmax_) + ", y " +
         range(ymin_, ymax_) + "; core x " + range(window_.core_xmin, window_.core_xmax) + ", y " +
         range(window_.core_ymin, window_.core_ymax);
}

void check_grid_size(const GridWindow& window) {
  if (const auto refusal = grid_size_refusal(window.nc, window.nr))
    throw conprog::Stop(" the misfit grids are refused: " + *refusal);
  // Four grids of 4-byte values; the header and the gridding's own files are small beside
  // them.
  const double bytes = 4.0 * 4.0 * static_cast<double>(window.nc) * window.nr;
  if (const auto refusal = free_space_refusal(bytes, std::filesystem::current_path()))
    throw conprog::Stop(" the misfit grids are refused: " + *refusal);
}

void grid_misfits(const GridWindow& window, const std::filesystem::path& point_file,
                  const StationSpread& stations) {
  const std::string points = point_file.string();
  const std::string log = beside("minc.log");
  std::vector<std::pair<std::string, std::string>> made;  // written beside, final name
  std::int32_t solver_counter = 0;  // carried from grid to grid, as the library's calls carry it
  for (const MisfitGrid& grid : misfit_grids) {
    const std::string written = beside(grid.name);
    gridding::MincRequest request;
    request.outfil = written;
    request.log_file = log;
    // The gridding places its lattice in 32-bit reals, measured from the window's frame as
    // the point records are.
    request.frame_x = window.frame_x;
    request.frame_y = window.frame_y;
    // The origin is given as an offset from the frame, as the x and y of the point records are.
    request.xoi = static_cast<float>(window.xo - window.frame_x);
    request.yoi = static_cast<float>(window.yo - window.frame_y);
    request.delxi = request.delyi = window.cell;
    request.nci = window.nc;
    request.nri = window.nr;
    request.radiusi = window.radius;
    request.datfil = points;
    request.izchani = grid.channel;
    request.dvali = -1.0e32f;
    // Each point record holds five values after x and y; grid.channel picks one of them.
    request.maxchn = values_per_record;
    request.iglog = 1;
    request.idir = 1;
    request.grdrot = 0.0f;
    try {
      gridding::MINC(request, solver_counter);
    } catch (const gridding::MincFailure& failure) {
      std::string message =
          fortio::FreeRecord()
              .text("gridding of " + std::string(grid.name) + " failed with error code")
              .number(failure.code())
              .str();
      if (failure.file_failed()) {
        std::string cause = failure.what();
        // The failure's text names the files written beside; the names the user knows replace
        // them.
        replace_all(cause, "'" + written + "'", "'" + std::string(grid.name) + "'");
        replace_all(cause, "'" + log + "'", "'minc.log'");
        message += ": " + cause;
      } else if (failure.code() == gridding::minc_error::no_point_on_lattice) {
        // Only a no-point failure with no station on the core gets the stations' and the core's
        // ranges added.
        if (const std::string why = stations.missing_core(); !why.empty()) message += ": " + why;
      }
      throw conprog::Stop(message);
    }
    made.emplace_back(written, grid.name);
  }
  // The log is put in place after the four grids.
  made.emplace_back(log, "minc.log");
  for (const auto& [written, name] : made)
    if (const int error = run_record::put_in_place(written, name); error != 0)
      throw FileError("put in place", name, error);
}

}  // namespace ostrel::plover

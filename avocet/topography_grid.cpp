/*
 * Lays a lattice of three nodes per refined cell over the refined mesh, runs the gridder to fill
 * topo.grd, and reads the grid back for lookups. make_topography_grid first sets the spacing,
 * edges and counts, then refuses any lattice a working grid cannot hold, logs the lattice and
 * calls the gridder. It then reads exactly columns × rows values, and each failure becomes a Stop
 * with the same text for console and log. at() indexes the values that read leaves, so it can only
 * be used afterwards.
 */
#include "avocet/topography_grid.h"

#include <cmath>
#include <optional>
#include <string>

#include "avocet/lattice_gridding.h"
#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "common/size_limits.h"
#include "failure/failure.h"
#include "fortio/free_format.h"

namespace ostrel::avocet {
namespace {

constexpr std::string_view kGridFailed = " the topography could not be gridded";
constexpr std::string_view kGridUnreadable = " the topography grid topo.grd cannot be read";

// West (or south) edge of the lattice: a whole number of spacings at or below the node,
// then half a refined cell further out.
float lower_edge(float node, float spacing, float cell) {
  // trunc rounds toward zero, so for a negative node the multiple can lie above it, and the step
  // back corrects that. With cell 9 (spacing 3) and node -10, trunc(-3.33)·3 = -9 > -10, so it
  // becomes -12, and minus 4.5 gives -16.5.
  float x0 = std::trunc(node / spacing) * spacing;
  if (x0 > node) x0 -= spacing;
  return x0 - cell / 2.0f;
}

float upper_edge(float node, float spacing, float cell) {
  // This mirrors lower_edge: node 10 with cell 9 gives 9, raised to 12, plus 4.5 = 16.5.
  float x1 = std::trunc(node / spacing) * spacing;
  if (x1 < node) x1 += spacing;
  return x1 + cell / 2.0f;
}

// The nodes from lo to hi; nothing when they pass what a working grid may have.
std::optional<std::int32_t> node_count(float lo, float hi, float spacing) {
  // The span is worked in double so a huge count cannot overflow the int. The negated test also
  // refuses a NaN span and a hi below lo.
  const double span = (static_cast<double>(hi) - lo) / spacing + 1.0;
  if (!(span >= 1 && span <= static_cast<double>(kMostWorkingGridNodes))) return std::nullopt;
  auto n = static_cast<std::int32_t>(span);
  // Truncation can leave the last node short of hi, so one more node makes the lattice reach it.
  // For example, lo -16.5, hi 17 and spacing 3 give 12.17, so 12 nodes end at 16.5 and a 13th is
  // added.
  if (static_cast<float>((n - 1) * spacing + lo) < hi) ++n;
  return n;
}

// Two lattice edges as the log gives them: where they lie, not where they lie from the
// offset.
std::string edges(std::string_view label, float low, float high, double offset) {
  fortio::FreeRecord record;
  record.text(label);
  for (const float edge : {low, high})
    if (offset == 0)
      record.number(edge);
    else
      record.number(snapped_position(static_cast<double>(edge) + offset));
  return record.str();
}

}  // namespace

float TopographyGrid::at(int column, int row) const {
  // The size check also catches a grid whose values were never read, since GRDTOPO is then empty
  // while the counts are set.
  if (column < 1 || column > NCOLTOPO || row < 1 || row > NROWTOPO ||
      GRDTOPO.size() != static_cast<std::size_t>(NCOLTOPO) * static_cast<std::size_t>(NROWTOPO))
    throw Failure("topography grid node " + std::to_string(column) + ", " + std::to_string(row) +
                  " lies outside its " + std::to_string(NCOLTOPO) + " x " +
                  std::to_string(NROWTOPO) + " nodes");
  // Columns run fastest: with 12 columns, column 3 of row 2 is element 1·12 + 2 = 14.
  return GRDTOPO[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(NCOLTOPO) +
                 static_cast<std::size_t>(column - 1)];
}

TopographyGridder default_topography_gridder() {
  return [](const TopographyGrid& g, std::int32_t& solver_counter) {
    // Elevations as they are; the no-data value -99999 is left out.
    const GridLattice lattice{.x0 = g.XMINTOPO,
                              .y0 = g.YMINTOPO,
                              .dx = g.DELXTOPO,
                              .dy = g.DELYTOPO,
                              .columns = g.NCOLTOPO,
                              .rows = g.NROWTOPO,
                              .ignored = -99999.0f,
                              .iglog = 1};
    grid_points(lattice, kTopographyGridFile, solver_counter);
  };
}

TopographyGrid make_topography_grid(const Refinement& r, RunLog& log,
                                    const TopographyGridder& gridder, std::int32_t& solver_counter,
                                    std::string_view place) {
  log.both_free(" topo pass 1: read topo data file");
  TopographyGrid g;
  const auto cell_x = static_cast<float>(r.DXREF), cell_y = static_cast<float>(r.DYREF);
  g.DELXTOPO = cell_x / 3.0f;
  g.DELYTOPO = cell_y / 3.0f;
  const Mesh3& m = r.ref;
  g.XOFFSET = gridding_offset(m.x.node(1));
  g.YOFFSET = gridding_offset(m.y.node(1));
  auto x = [&g](double node) { return static_cast<float>(node - g.XOFFSET); };
  auto y = [&g](double node) { return static_cast<float>(node - g.YOFFSET); };
  g.XMINTOPO = lower_edge(x(m.x.node(1)), g.DELXTOPO, cell_x);
  g.XMAXTOPO = upper_edge(x(m.x.node(r.MXREF + 1)), g.DELXTOPO, cell_x);
  g.YMINTOPO = lower_edge(y(m.y.node(1)), g.DELYTOPO, cell_y);
  g.YMAXTOPO = upper_edge(y(m.y.node(r.MYREF + 1)), g.DELYTOPO, cell_y);
  const auto columns = node_count(g.XMINTOPO, g.XMAXTOPO, g.DELXTOPO);
  const auto rows = node_count(g.YMINTOPO, g.YMAXTOPO, g.DELYTOPO);
  // A missing count gives its own reason; otherwise working_grid_size_refusal decides, and it
  // gives nothing when the size is accepted.
  const auto refusal = !columns || !rows ? std::optional<std::string>(
                                               "it has more nodes than a working grid "
                                               "may have")
                                         : working_grid_size_refusal(*columns, *rows);
  if (refusal) {
    const std::string text = " the topography grid is refused: " + *refusal;
    throw log.stop(text, text);
  }
  // The counts are stored only once accepted, so the gridder never sees a refused lattice.
  g.NCOLTOPO = *columns;
  g.NROWTOPO = *rows;
  {
    log.both_free(" topo pass 2: grid topo data");
    log.log("");
    using fortio::FreeRecord;
    log.log(edges(" xmintopo,xmaxtopo : ", g.XMINTOPO, g.XMAXTOPO, g.XOFFSET));
    log.log(edges(" ymintopo,ymaxtopo : ", g.YMINTOPO, g.YMAXTOPO, g.YOFFSET));
    log.log(FreeRecord().text(" dxref,dyref       : ").number(g.DELXTOPO).number(g.DELYTOPO).str());
    log.log(FreeRecord().text(" ncoltopo,nrowtopo : ").number(g.NCOLTOPO).number(g.NROWTOPO).str());
    try {
      gridder(g, solver_counter);
    } catch (const gridding::MincFailure& failure) {
      std::string message(kGridFailed);
      // A file failure carries its own text; a gridding failure names where the points and mesh
      // lie, when the caller gave that.
      if (failure.file_failed())
        message += ": " + std::string(failure.what());
      else if (!place.empty())
        message += ": " + std::string(place);
      throw log.stop(message, message);
    }
  }
  const std::size_t nodes = static_cast<std::size_t>(g.NCOLTOPO) * g.NROWTOPO;
  // Exactly columns × rows values are asked for, and a grid that cannot give them stops the run.
  if (auto values = read_grid_values(kTopographyGridFile, nodes))
    g.GRDTOPO = std::move(values).value();
  else
    throw log.stop(kGridUnreadable, kGridUnreadable);
  log.both("");
  return g;
}

}  // namespace ostrel::avocet

/*
 * Places observed data on a mesh window and writes them as an observation file. DataArea decides
 * from the window's edge nodes whether a datum falls inside. place_data finds each readable
 * datum's column, nudges it off that column's nodes and keeps one datum per column, the one
 * nearest the centre. MKDATA reports unreadable lines and the count, then writes the kept data, or
 * removes an older file when none is kept.
 */
#include "avocet/data_output.h"

#include <algorithm>
#include <cmath>

#include "avocet/input_files.h"
#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "fileio/run_files.h"
#include "fortio/free_format.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::avocet {
namespace {

// One column's chosen datum; d is its distance from the column's centre, which later candidates
// must beat.
struct Kept {
  double x, y, z, v;  // as written
  double d;
};

// First column whose east (north) node is at or beyond the coordinate.
int column_of(const Axis& a, double x) {
  // The search covers only the east nodes, from NODE[1] on: with NODE 0, 10, 20, x = 10 gives
  // column 1 and x = 15 gives column 2, and a coordinate past the last node is clamped to column
  // count().
  const auto begin = a.NODE.begin() + 1;
  const auto it = std::lower_bound(begin, a.NODE.end(), x);
  return static_cast<int>(std::min<std::ptrdiff_t>(it - begin, a.count() - 1)) + 1;
}

// Moves a coordinate in column I off its west (south) and east (north) nodes by `step`.
// Distances are taken to the micrometre, so that a station 0.1 from a node is 0.1 from it.
void nudge(const Axis& a, int I, double step, double& x) {
  // The west check runs first, so a coordinate within step of both nodes ends up moved off the
  // east one.
  if (snapped_position(std::fabs(x - a.node(I))) < step) x = snapped_position(x + step);
  if (snapped_position(std::fabs(x - a.node(I + 1))) < step) x = snapped_position(x - step);
}

}  // namespace

DataArea::DataArea(const Mesh3& mesh, const DataWindow& window)
    : XMIN(mesh.x.node(window.IXMIN)),
      XMAX(mesh.x.node(window.IXMAX)),
      YMIN(mesh.y.node(window.IYMIN)),
      YMAX(mesh.y.node(window.IYMAX)),
      takes_first_x(window.takes_first_x),
      takes_first_y(window.takes_first_y) {}

bool DataArea::holds(double x, double y) const {
  if (y > YMAX || y < YMIN || x < XMIN || x > XMAX) return false;
  // Edges count as inside, except that a datum on the first node is refused when the window leaves
  // it to the neighbouring mesh.
  return !((x == XMIN && !takes_first_x) || (y == YMIN && !takes_first_y));
}

std::vector<PlacedDatum> place_data(const Setup& s, const Mesh3& mesh, const ObservedData& data,
                                    const DataWindow& window) {
  const int NX = mesh.MX(), NY = mesh.MY();
  std::vector<unsigned char> NDATA(static_cast<std::size_t>(NX) * NY, 0);
  std::vector<Kept> kept(NDATA.size());
  const DataArea area(mesh, window);
  // Coordinates of a million or more get a step of 1.0 instead of 0.1; for example, an easting of
  // 1,200,000 moves a whole unit off a node.
  const double DELX = std::max(std::fabs(area.XMIN), std::fabs(area.XMAX)) >= 1.0e6 ? 1.0 : 0.1;
  const double DELY = std::max(std::fabs(area.YMIN), std::fabs(area.YMAX)) >= 1.0e6 ? 1.0 : 0.1;
  for (const auto& line : data.lines) {
    // Lines without a value were passed over when the file was read.
    if (!line.readable) continue;
    double x = line.x, y = line.y;
    if (!area.holds(x, y)) continue;
    const double z = line.z + s.ELEV_OFFSET, v = line.value - s.BASE;
    const int IX = column_of(mesh.x, x), IY = column_of(mesh.y, y);
    nudge(mesh.x, IX, DELX, x);
    nudge(mesh.y, IY, DELY, y);
    // The distance is measured after the nudge, from the column's midpoint.
    const double dx = x - mesh.x.mid(IX), dy = y - mesh.y.mid(IY);
    const double d = std::sqrt(dx * dx + dy * dy);
    // The cells are stored row by row with x changing fastest, so walking c later gives the file's
    // order.
    const std::size_t c = static_cast<std::size_t>(IY - 1) * NX + static_cast<std::size_t>(IX - 1);
    // Only a strictly nearer datum replaces the kept one, so of two data at equal distance the
    // earlier line stays.
    if (!NDATA[c] || d < kept[c].d) {
      NDATA[c] = 1;
      kept[c] = {x, y, z, v, d};
    }
  }
  std::vector<PlacedDatum> placed;
  for (std::size_t c = 0; c < NDATA.size(); ++c) {
    if (!NDATA[c]) continue;
    const Kept& k = kept[c];
    placed.push_back({k.x, k.y, k.z, k.v, ubc::observation_error<double>(k.v, s.PCERR, s.ERROFF)});
  }
  return placed;
}

int MKDATA(const Setup& s, const InversionFiles& f, const Mesh3& mesh, const ObservedData& data,
           const DataWindow& window, const std::filesystem::path& output, RunLog& log) {
  // Unreadable lines are named on the console by their line number; place_data skips them.
  for (const auto& line : data.lines)
    if (!line.readable)
      log.console(fortio::FreeRecord()
                      .text(" error on line : ")
                      .number(static_cast<long long>(line.line))
                      .str());
  const std::vector<PlacedDatum> placed = place_data(s, mesh, data, window);
  const int NSAVE = static_cast<int>(placed.size());
  log.console(fortio::FreeRecord()
                  .text("     Number of surface data points written to file : ")
                  .number(NSAVE)
                  .str());
  log.console("");
  if (NSAVE == 0) {
    run_record::remove_file(output);  // an earlier run's data are not this run's
    return 0;
  }
  ubc::ObservationFileWriter out(output, data_numbers(s));
  // Only a magnetic run writes the field lines taken from f.AINCL, f.ADECL and f.GEOMAG.
  if (s.ISMAG) out.field_lines({f.AINCL, f.ADECL, f.GEOMAG});
  out.count_line(NSAVE);
  for (const PlacedDatum& datum : placed) {
    // Each datum is written as one line of five numbers: x, y, z, value and error.
    for (const double number : {datum.x, datum.y, datum.z, datum.value, datum.error})
      out.number(number);
    out.end_line();
  }
  out.commit();
  return NSAVE;
}

}  // namespace ostrel::avocet

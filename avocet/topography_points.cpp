/*
 * Reads the topography column file into gridding points, judges them against the refined mesh and
 * writes them out, in that order. read_topography_points skips the header lines, shifts each
 * record's x and y by the grid's offsets in double precision and packs each usable point as three
 * 4-byte floats into bytes. It also widens the x and y extents as read and the elevation extents
 * after the shift. refuse_topography_off_mesh compares those extents with the mesh's end nodes and
 * throws Stop, and write_topography_points writes bytes to kPointFile and reports what was passed
 * over.
 */
#include "avocet/topography_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "avocet/mesh_refinement.h"
#include "avocet/passed_over.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "common/number_format.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

void append_float(std::string& bytes, float value) {
  unsigned char b[4];
  std::memcpy(b, &value, 4);  // little-endian hosts only, as the grid files
  bytes.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

TopographyPoints read_topography_points(const Setup& s, double x_offset, double y_offset) {
  TopographyPoints points;
  fortio::InputText input(conprog::native_path(s.TOPOF));
  fortio::BufferLines lines(input.view());
  fortio::ListReader reader(lines);
  // NDTOPO counts records on from the header, so the first data record is reported as line NHEAD +
  // 1 in a data error.
  int NDTOPO = s.NHEAD;
  bool at_end = false;
  // A file shorter than its header ends here with no points, which refuse_topography_off_mesh then
  // refuses.
  for (int n = 0; n < s.NHEAD && !at_end; ++n) at_end = !reader.read_line();

  // The column numbers are 1-based, so the vector is as long as the largest of them and each
  // column is taken at its number minus one.
  const int INDMAX = std::max({s.INDX, s.INDY, s.INDZ});
  // Read in 64 bits: a northing of 8500206.25 is no 32-bit real until the offset is taken.
  std::vector<double> DATARR(static_cast<std::size_t>(INDMAX));
  while (!at_end) {
    ++NDTOPO;
    try {
      reader.read(DATARR);
    } catch (const fortio::ReadError& error) {
      // Only the end of input ends the loop; any other read error is kept for the console with the
      // text of the line read after it, and reading goes on.
      if (error.kind() == fortio::ReadError::Kind::EndOfInput) break;
      points.unreadable.push_back(
          fortio::FreeRecord().text(" data error on line : ").number(NDTOPO).str());
      const auto next = reader.read_line();
      if (!next) break;
      points.unreadable.push_back(" " + conprog::trim_trailing_blanks(*next));
      continue;
    }
    const double x_read = DATARR[static_cast<std::size_t>(s.INDX - 1)];
    const double y_read = DATARR[static_cast<std::size_t>(s.INDY - 1)];
    // The offset is taken before narrowing: 8500206.25 - 8500000.0 gives 206.25, which a float
    // holds exactly.
    const auto x = static_cast<float>(x_read - x_offset);
    const auto y = static_cast<float>(y_read - y_offset);
    auto z = static_cast<float>(DATARR[static_cast<std::size_t>(s.INDZ - 1)]);
    // The no-value test sees the elevation before the topography shift is added.
    if (stands_for_no_value(z) || !std::isfinite(x) || !std::isfinite(y)) {
      points.without_value.add(reader.line_number());
      continue;
    }
    z += s.TOPO_OFFSET;
    append_float(points.bytes, x);
    append_float(points.bytes, y);
    append_float(points.bytes, z);
    // The first point seeds the x and y extents, whose zero defaults would otherwise widen them;
    // the elevation extents start at ±1e32 and need no seed.
    if (points.count++ == 0) {
      points.XMIN = points.XMAX = x_read;
      points.YMIN = points.YMAX = y_read;
    }
    points.XMIN = std::min(points.XMIN, x_read);
    points.XMAX = std::max(points.XMAX, x_read);
    points.YMIN = std::min(points.YMIN, y_read);
    points.YMAX = std::max(points.YMAX, y_read);
    points.ZMINTOPO = std::min(points.ZMINTOPO, z);
    points.ZMAXTOPO = std::max(points.ZMAXTOPO, z);
  }
  return points;
}

std::string topography_place(const TopographyPoints& p, const Mesh3& m) {
  auto span = [](double low, double high) {
    return general_text(low) + " to " + general_text(high);
  };
  return "its points lie at x " + span(p.XMIN, p.XMAX) + ", y " + span(p.YMIN, p.YMAX) +
         ", the refined mesh at x " + span(m.x.node(1), m.x.node(m.MX() + 1)) + ", y " +
         span(m.y.node(1), m.y.node(m.MY() + 1));
}

void refuse_topography_off_mesh(const Setup& s, const TopographyPoints& p, const Mesh3& m) {
  const std::string file = " the topography file '" + s.TOPOF + "'";
  if (p.count == 0) throw Stop(" no line of" + file + " gives a point");
  // A grid over the mesh from points that all lie beside it would be made up everywhere.
  if (p.XMAX < m.x.node(1) || p.XMIN > m.x.node(m.MX() + 1) || p.YMAX < m.y.node(1) ||
      p.YMIN > m.y.node(m.MY() + 1))
    throw Stop(file + " lies beside the refined mesh: " + topography_place(p, m));
  const double top = m.z.node(1), bottom = m.z.node(m.MZ() + 1);
  // Ground a part of a cell above the top is ground the top cell holds, as discretised.
  const double top_cell = m.MZ() > 0 ? top - m.z.node(2) : 0.0;
  const char* where = nullptr;
  // With top 0 and a second node at -20, top_cell is 20: points whose lowest elevation is 25 are
  // refused as above, points reaching 20 pass, and points all at or below the bottom node are
  // refused as below.
  if (p.ZMAXTOPO <= bottom)
    where = " lies wholly below the refined mesh, every cell of which would be air";
  else if (p.ZMINTOPO > top + top_cell)
    where = " lies wholly above the refined mesh, every cell of which would be ground";
  if (!where) return;
  auto elevation = [](double z) { return format_number(z, "0.0"); };
  throw Stop(file + where + ": its elevations (shifted by " + general_text(s.TOPO_OFFSET) +
             ", setup record 3) run from " + elevation(p.ZMINTOPO) + " to " +
             elevation(p.ZMAXTOPO) + ", the mesh's from " + elevation(bottom) + " to " +
             elevation(top));
}

// The unreadable-line messages reach the console before the file is written, and the elevation
// range goes to both console and log after the passed-over report.
void write_topography_points(const TopographyPoints& points, RunLog& log) {
  for (const std::string& line : points.unreadable) log.console(line);
  fortio::OutputFile file(kPointFile);
  file.write(points.bytes);
  file.close();
  points.without_value.report("topo points", log);
  const std::string lo = fortio::Record().a(" Minimum topo : ").f(points.ZMINTOPO, 8, 1).str();
  const std::string hi = fortio::Record().a(" Maximum topo : ").f(points.ZMAXTOPO, 8, 1).str();
  log.console(lo);
  log.console(hi);
  log.log(lo);
  log.log(hi);
  log.both("");
}

}  // namespace ostrel::avocet

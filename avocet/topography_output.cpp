/*
 * Gives each mesh column its number of air cells and its ground depth, taken from the topography
 * grid node nearest the column's middle. It then deepens columns under each observation point so
 * that the point lies above the ground. The result is written in one of two forms, chosen by
 * VERSION, with x fastest.
 */
#include "avocet/topography_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "avocet/mesh_refinement.h"
#include "avocet/setup_file.h"
#include "avocet/topography_grid.h"
#include "failure/failure.h"
#include "fortio/edit_fields.h"
#include "fortio/text_files.h"
#include "ubc/observation_file_reader.h"

namespace ostrel::avocet {
namespace {

// Keeps a rounded grid position within 1..count, so a mesh middle beyond the lattice takes the
// edge node.
int clamp(long value, int count) { return static_cast<int>(std::clamp<long>(value, 1, count)); }

int first_at_or_beyond(const Axis& a, double x) {
  // The search starts at the second NODE entry and adds one, so a position at or before that entry
  // gives 1; the cap keeps the result at most a.count().
  const auto begin = a.NODE.begin() + 1;
  const auto it = std::lower_bound(begin, a.NODE.end(), x);
  return static_cast<int>(std::min<std::ptrdiff_t>(it - begin, a.count() - 1)) + 1;
}

}  // namespace

void MKTOPO(const Setup& s, const Mesh3& mesh, const TopographyGrid& g,
            const std::filesystem::path& observations, const std::filesystem::path& output) {
  const int NX = mesh.MX(), NY = mesh.MY(), NZ = mesh.MZ();
  const std::size_t columns = static_cast<std::size_t>(NX) * NY;
  std::vector<double> ZTOP(columns, 1.0e6);
  std::vector<float> GRID(columns, 0.0f);
  std::vector<int> IZTOP(columns, -1);
  auto at = [NX](int i, int j) {
    return static_cast<std::size_t>(j - 1) * NX + static_cast<std::size_t>(i - 1);
  };
  for (int i = 1; i <= NX; ++i) {
    // The grid's positions are 32-bit reals from its offsets.
    const auto x = static_cast<float>(mesh.x.mid(i) - g.XOFFSET);
    const int IXPOS = clamp(std::lround((x - g.XMINTOPO) / g.DELXTOPO), g.NCOLTOPO);
    for (int j = 1; j <= NY; ++j) {
      const auto y = static_cast<float>(mesh.y.mid(j) - g.YOFFSET);
      // Rows are counted down from the northern edge, then turned into a row counted from the
      // south.
      const int IYPOS =
          clamp(g.NROWTOPO - std::lround((g.YMAXTOPO - y) / g.DELYTOPO) + 1, g.NROWTOPO);
      const float ZT = g.at(IXPOS, IYPOS);
      const std::size_t c = at(i, j);
      GRID[c] = ZT;
      if (ZT >= mesh.z.node(1)) {
        ZTOP[c] = mesh.z.node(1);
        IZTOP[c] = 0;
      } else if (ZT <= mesh.z.node(NZ + 1)) {
        ZTOP[c] = mesh.z.node(NZ + 1);
        IZTOP[c] = NZ;
      } else {
        // Walks down while the middle of cell IZ lies above the ground, and the cells passed are
        // air. With nodes 100, 90, 80 and ground at 93, middle 95 is above and middle 85 is not,
        // so one air cell and ground at 90.
        int IZ = 1;
        while ((mesh.z.node(IZ) + mesh.z.node(IZ + 1)) / 2.0 > ZT) ++IZ;
        IZTOP[c] = IZ - 1;
        ZTOP[c] = mesh.z.node(IZ);
      }
    }
  }
  if (!observations.empty()) {
    ubc::ObservationFileReader reader(observations, observations.string());
    try {
      if (s.INVMETH == 1) {
        reader.read_header_text();
        reader.read_header_text();
      }
      const int NOBS = reader.read_count();
      for (int n = 0; n < NOBS; ++n) {
        // Placed on the mesh in 64 bits, as the data file and the nodes hold them.
        double xyz[3];
        reader.read_values(xyz);
        const double XOBS = xyz[0], YOBS = xyz[1], ZOBS = xyz[2];
        const std::size_t c =
            at(first_at_or_beyond(mesh.x, XOBS), first_at_or_beyond(mesh.y, YOBS));
        // A point on or below the ground pushes it down one cell at a time, never past the bottom.
        // Ground at 90 with one air cell and a point at 90 gives two air cells and ground at 80.
        while (ZOBS <= ZTOP[c] && IZTOP[c] < NZ) {
          ++IZTOP[c];
          ZTOP[c] = mesh.z.node(IZTOP[c] + 1);
        }
      }
    } catch (const Failure&) {
      // A short or unreadable file ends the lowering.
    }
  }
  fortio::OutputFile out(output);
  // VERSION 2.0, after rounding to one decimal, selects the cell-index form.
  const bool index_form = std::lround(s.VERSION * 10.0f) == 20;
  if (index_form)
    out.line(fortio::Record().i(NX, 6).i(NY, 6).str());
  else
    out.line(fortio::Record().i(static_cast<long long>(NX) * NY, 6).str());
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const std::size_t c = at(i, j);
      if (index_form)
        out.line(fortio::Record().i(i, 6).i(j, 6).i(IZTOP[c], 6).str());
      else
        out.line(fortio::Record()
                     .f(mesh.x.mid(i), 12, 1)
                     .f(mesh.y.mid(j), 12, 1)
                     .f(ZTOP[c], 12, 1)
                     .f(GRID[c], 12, 1)
                     .i(IZTOP[c], 6)
                     .str());
      out.flush_if_full();
    }
  out.close();
}

}  // namespace ostrel::avocet

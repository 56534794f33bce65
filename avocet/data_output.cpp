#include "avocet/data_output.h"

#include <algorithm>
#include <cmath>

#include "avocet/input_files.h"
#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::avocet {
namespace {

bool near_99999(float v) { return std::fabs(std::fabs(v) - 99999.0f) <= 0.1f; }

struct Kept {
  float x, y, z, v, d;
};

// First column whose east (north) node is at or beyond the coordinate.
int column_of(const Axis& a, float x) {
  const auto begin = a.NODE.begin() + 1;
  const auto it = std::lower_bound(begin, a.NODE.end(), x);
  return static_cast<int>(std::min<std::ptrdiff_t>(it - begin, a.count() - 1)) + 1;
}

}  // namespace

ObservedData read_observed_data(const Setup& s) {
  ObservedData data;
  if (!s.has_data()) return data;
  fortio::InputText input(conprog::native_path(s.MAGF));
  fortio::BufferLines lines(input.view());
  fortio::ListReader reader(lines);
  for (int n = 0; n < s.NHEADM; ++n)
    if (!reader.read_line()) return data;
  const int NRMAX = std::max({s.INDXM, s.INDYM, s.INDZM, s.INDMM});
  std::vector<float> DATREC(static_cast<std::size_t>(NRMAX));
  int NDAT = 0;
  for (;;) {
    ObservedData::Line line;
    try {
      reader.read(DATREC);
    } catch (const fortio::ReadError& error) {
      if (error.kind() == fortio::ReadError::Kind::EndOfInput) break;
      line.readable = false;
      line.lines_before = NDAT;
      data.lines.push_back(line);
      continue;
    }
    line.x = DATREC[static_cast<std::size_t>(s.INDXM - 1)];
    line.y = DATREC[static_cast<std::size_t>(s.INDYM - 1)];
    line.z = DATREC[static_cast<std::size_t>(s.INDZM - 1)];
    line.value = DATREC[static_cast<std::size_t>(s.INDMM - 1)];
    data.lines.push_back(line);
    ++NDAT;
  }
  return data;
}

int MKDATA(const Setup& s, const InversionFiles& f, const Mesh3& mesh, const ObservedData& data,
           int IXMIN, int IXMAX, int IYMIN, int IYMAX, const std::filesystem::path& output,
           RunLog& log) {
  const int NX = mesh.MX(), NY = mesh.MY();
  std::vector<unsigned char> NDATA(static_cast<std::size_t>(NX) * NY, 0);
  std::vector<Kept> kept(NDATA.size());
  const float XMIN = mesh.x.node(IXMIN), XMAX = mesh.x.node(IXMAX);
  const float YMIN = mesh.y.node(IYMIN), YMAX = mesh.y.node(IYMAX);
  const float DELX = std::max(std::fabs(XMIN), std::fabs(XMAX)) >= 1.0e6f ? 1.0f : 0.1f;
  const float DELY = std::max(std::fabs(YMIN), std::fabs(YMAX)) >= 1.0e6f ? 1.0f : 0.1f;
  int NSAVE = 0;
  for (const auto& line : data.lines) {
    if (!line.readable) {
      log.console(fortio::FreeRecord().text(" error on line : ").number(line.lines_before).str());
      continue;
    }
    if (line.z <= -1.0e30f || line.value <= -1.0e30f || near_99999(line.z) || line.y > YMAX ||
        line.y < YMIN || line.x < XMIN || line.x > XMAX || near_99999(line.value))
      continue;
    float x = line.x, y = line.y;
    const float z = line.z + s.ELEV_OFFSET, v = line.value - s.BASE;
    const int IX = column_of(mesh.x, x), IY = column_of(mesh.y, y);
    if (std::fabs(x - mesh.x.node(IX)) < DELX) x += DELX;
    if (std::fabs(x - mesh.x.node(IX + 1)) < DELX) x -= DELX;
    if (std::fabs(y - mesh.y.node(IY)) < DELY) y += DELY;
    if (std::fabs(y - mesh.y.node(IY + 1)) < DELY) y -= DELY;
    const float dx = x - mesh.x.mid(IX), dy = y - mesh.y.mid(IY);
    const float d = std::sqrt(dx * dx + dy * dy);
    const std::size_t c = static_cast<std::size_t>(IY - 1) * NX + static_cast<std::size_t>(IX - 1);
    if (!NDATA[c]) {
      NDATA[c] = 1;
      kept[c] = {x, y, z, v, d};
      ++NSAVE;
    } else if (d < kept[c].d) {
      kept[c] = {x, y, z, v, d};
    }
  }
  log.console(fortio::FreeRecord()
                  .text("     Number of surface data points written to file : ")
                  .number(NSAVE)
                  .str());
  log.console("");
  if (NSAVE == 0) return 0;
  ubc::ObservationFileWriter out(output, ubc::ObservationNumbers::edit_fields);
  if (s.ISMAG) out.field_lines({f.AINCL, f.ADECL, f.GEOMAG});
  out.count_line(NSAVE);
  for (std::size_t c = 0; c < NDATA.size(); ++c) {
    if (!NDATA[c]) continue;
    const Kept& k = kept[c];
    out.number(k.x);
    out.number(k.y);
    out.number(k.z);
    out.number(k.v);
    out.number(ubc::observation_error(k.v, s.PCERR, s.ERROFF));
    out.end_line();
  }
  out.commit();
  return NSAVE;
}

}  // namespace ostrel::avocet

#include "avocet/topography_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "avocet/passed_over.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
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

void write_topography_points(const Setup& s, double x_offset, double y_offset, RunLog& log) {
  fortio::InputText input(conprog::native_path(s.TOPOF));
  fortio::BufferLines lines(input.view());
  fortio::ListReader reader(lines);
  int NDTOPO = s.NHEAD;
  bool at_end = false;
  for (int n = 0; n < s.NHEAD && !at_end; ++n) at_end = !reader.read_line();

  fortio::OutputFile points(kPointFile);
  const int INDMAX = std::max({s.INDX, s.INDY, s.INDZ});
  // Read in 64 bits: a northing of 8500206.25 is no 32-bit real until the offset is taken.
  std::vector<double> DATARR(static_cast<std::size_t>(INDMAX));
  float ZMINTOPO = 1.0e32f, ZMAXTOPO = -1.0e32f;
  PassedOver without_value;
  while (!at_end) {
    ++NDTOPO;
    try {
      reader.read(DATARR);
    } catch (const fortio::ReadError& error) {
      if (error.kind() == fortio::ReadError::Kind::EndOfInput) break;
      log.console(fortio::FreeRecord().text(" data error on line : ").number(NDTOPO).str());
      const auto next = reader.read_line();
      if (!next) break;
      log.console(" " + conprog::trim_trailing_blanks(*next));
      continue;
    }
    const auto x = static_cast<float>(DATARR[static_cast<std::size_t>(s.INDX - 1)] - x_offset);
    const auto y = static_cast<float>(DATARR[static_cast<std::size_t>(s.INDY - 1)] - y_offset);
    auto z = static_cast<float>(DATARR[static_cast<std::size_t>(s.INDZ - 1)]);
    if (stands_for_no_value(z) || !std::isfinite(x) || !std::isfinite(y)) {
      without_value.add(reader.line_number());
      continue;
    }
    z += s.TOPO_OFFSET;
    append_float(points.buffer(), x);
    append_float(points.buffer(), y);
    append_float(points.buffer(), z);
    points.flush_if_full();
    ZMINTOPO = std::min(ZMINTOPO, z);
    ZMAXTOPO = std::max(ZMAXTOPO, z);
  }
  points.close();
  without_value.report("topo points", log);
  const std::string lo = fortio::Record().a(" Minimum topo : ").f(ZMINTOPO, 8, 1).str();
  const std::string hi = fortio::Record().a(" Maximum topo : ").f(ZMAXTOPO, 8, 1).str();
  log.console(lo);
  log.console(hi);
  log.log(lo);
  log.log(hi);
  log.both("");
}

}  // namespace ostrel::avocet

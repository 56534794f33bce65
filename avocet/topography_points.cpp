#include "avocet/topography_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "common/no_data_values.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

// An elevation that stands for no value ("nan" and "inf" among them), as the setup program
// takes -9999 too.
bool is_null_elevation(float z) {
  return !std::isfinite(z) || z <= -1.0e30f || std::fabs(z - 99999.0f) <= 0.1f ||
         std::fabs(z + 99999.0f) <= 0.1f || is_minus_9999(z);
}

void append_float(std::string& bytes, float value) {
  unsigned char b[4];
  std::memcpy(b, &value, 4);  // little-endian hosts only, as the grid files
  bytes.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

void write_topography_points(const Setup& s, RunLog& log) {
  fortio::InputText input(conprog::native_path(s.TOPOF));
  fortio::BufferLines lines(input.view());
  fortio::ListReader reader(lines);
  int NDTOPO = s.NHEAD;
  bool at_end = false;
  for (int n = 0; n < s.NHEAD && !at_end; ++n) at_end = !reader.read_line();

  fortio::OutputFile points(kPointFile);
  const int INDMAX = std::max({s.INDX, s.INDY, s.INDZ});
  std::vector<float> DATARR(static_cast<std::size_t>(INDMAX));
  float ZMINTOPO = 1.0e32f, ZMAXTOPO = -1.0e32f;
  int without_value = 0;  // points passed over, and the line of the first
  long first_without_value = 0;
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
    const float x = DATARR[static_cast<std::size_t>(s.INDX - 1)];
    const float y = DATARR[static_cast<std::size_t>(s.INDY - 1)];
    float z = DATARR[static_cast<std::size_t>(s.INDZ - 1)];
    if (is_null_elevation(z) || !std::isfinite(x) || !std::isfinite(y)) {
      if (without_value++ == 0) first_without_value = reader.line_number();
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
  if (without_value > 0)
    log.both_free(" Number of topo points without a value : " + std::to_string(without_value) +
                  ", the first on line " + std::to_string(first_without_value));
  const std::string lo = fortio::Record().a(" Minimum topo : ").f(ZMINTOPO, 8, 1).str();
  const std::string hi = fortio::Record().a(" Maximum topo : ").f(ZMAXTOPO, 8, 1).str();
  log.console(lo);
  log.console(hi);
  log.log(lo);
  log.log(hi);
  log.both("");
}

}  // namespace ostrel::avocet

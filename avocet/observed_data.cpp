#include "avocet/observed_data.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "common/no_data_values.h"
#include "conprog/file_names.h"
#include "fortio/free_format.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

// An elevation or reading that stands for no value, or none at all.
bool is_no_value(double v) {
  return !std::isfinite(v) || v <= -1.0e30 || std::fabs(std::fabs(v) - 99999.0) <= 0.1 ||
         is_minus_9999(v);
}

bool fits_32_bits(double v) { return !std::isfinite(v) || std::isfinite(static_cast<float>(v)); }

}  // namespace

ObservedData read_observed_data(const Setup& s, RunLog& log) {
  ObservedData data;
  if (!s.has_data()) return data;
  fortio::InputText input(conprog::native_path(s.MAGF));
  fortio::BufferLines lines(input.view());
  fortio::ListReader reader(lines);
  for (int n = 0; n < s.NHEADM; ++n)
    if (!reader.read_line()) return data;
  const int NRMAX = std::max({s.INDXM, s.INDYM, s.INDZM, s.INDMM});
  std::vector<double> DATREC(static_cast<std::size_t>(NRMAX));
  const auto column = [&DATREC](int index) { return DATREC[static_cast<std::size_t>(index - 1)]; };
  int NDAT = 0;
  for (;;) {
    ObservedData::Line line;
    bool readable = true;
    try {
      reader.read(DATREC);
    } catch (const fortio::ReadError& error) {
      if (error.kind() == fortio::ReadError::Kind::EndOfInput) break;
      readable = false;
    }
    if (readable) {
      line.x = column(s.INDXM);
      line.y = column(s.INDYM);
      line.z = column(s.INDZM);
      line.value = column(s.INDMM);
      readable = fits_32_bits(line.x) && fits_32_bits(line.y) && fits_32_bits(line.z) &&
                 fits_32_bits(line.value);
    }
    if (!readable) {
      data.lines.push_back({.readable = false, .lines_before = NDAT});
      continue;
    }
    ++NDAT;
    if (!std::isfinite(line.x) || !std::isfinite(line.y) || is_no_value(line.z) ||
        is_no_value(line.value)) {
      if (data.without_value++ == 0) data.first_without_value = reader.line_number();
      continue;
    }
    data.lines.push_back(line);
  }
  if (data.without_value > 0)
    log.both_free(" Number of data without a value : " + std::to_string(data.without_value) +
                  ", the first on line " + std::to_string(data.first_without_value));
  return data;
}

}  // namespace ostrel::avocet

#include "avocet/observed_data.h"

#include <algorithm>
#include <cmath>

#include "avocet/passed_over.h"
#include "avocet/setup_file.h"
#include "conprog/file_names.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

bool fits_32_bits(double v) { return !std::isfinite(v) || std::isfinite(static_cast<float>(v)); }

}  // namespace

ubc::ObservationNumbers data_numbers(const Setup& s) {
  return s.ISMAG ? ubc::ObservationNumbers::edit_fields
                 : ubc::ObservationNumbers::gravity_edit_fields;
}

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
  PassedOver without_value, without_error;
  const ubc::ObservationNumbers numbers = data_numbers(s);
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
    if (!std::isfinite(line.x) || !std::isfinite(line.y) || stands_for_no_value(line.z) ||
        stands_for_no_value(line.value)) {
      without_value.add(reader.line_number());
      continue;
    }
    if (ubc::written_as_zero(numbers,
                             ubc::observation_error(line.value - s.BASE, s.PCERR, s.ERROFF))) {
      without_error.add(reader.line_number());
      continue;
    }
    data.lines.push_back(line);
  }
  without_value.report("data", log);
  without_error.report("data", log, "with an error written as 0");
  return data;
}

}  // namespace ostrel::avocet

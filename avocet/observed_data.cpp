/*
 * Reads the observed data file once: skips the header lines the setup names, reads each following
 * line's numbers into a record and sorts the line as kept, unreadable, passed over for want of a
 * value, or passed over for an error written as 0. note_fault keeps only the first such fault,
 * which refuse_without_datum puts into its stop when no kept line is readable. report_passed_over
 * then hands the two passed-over counts to the log.
 */
#include "avocet/observed_data.h"

#include <algorithm>
#include <cmath>

#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "conprog/file_names.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

// Infinities and NaNs pass here to be judged by later checks; a finite double passes only when its
// float form is finite too, so 1e39 fails.
bool fits_32_bits(double v) { return !std::isfinite(v) || std::isfinite(static_cast<float>(v)); }

void note_fault(ObservedData& data, long line, const std::string& fault) {
  // Only the first fault is kept, with its line number, for the stop message.
  if (data.first_fault.empty()) data.first_fault = "line " + std::to_string(line) + " " + fault;
}

// Stops a run whose data file gives no datum: each tile would be written and run without
// data.
void refuse_without_datum(const Setup& s, const ObservedData& data) {
  // Unreadable lines are in lines too, but only readable ones give a datum.
  const bool placed = std::any_of(data.lines.begin(), data.lines.end(),
                                  [](const ObservedData::Line& line) { return line.readable; });
  if (placed) return;
  std::string why = data.first_fault;
  if (why.empty())
    why = "it holds no line below its " + std::to_string(data.header_lines) +
          (data.header_lines == 1 ? " header line" : " header lines");
  throw Stop(" no line of the data file '" + s.MAGF + "' gives a datum: " + why);
}

}  // namespace

ubc::ObservationNumbers data_numbers(const Setup& s) {
  return s.ISMAG ? ubc::ObservationNumbers::edit_fields
                 : ubc::ObservationNumbers::gravity_edit_fields;
}

ObservedData read_observed_data(const Setup& s) {
  ObservedData data;
  if (!s.has_data()) return data;
  fortio::InputText input(conprog::native_path(s.MAGF));
  fortio::BufferLines lines(input.view());
  fortio::ListReader reader(lines);
  for (int n = 0; n < s.NHEADM; ++n) {
    // A file that ends inside its header has no lines, so refuse_without_datum stops the run here,
    // its message counting the header lines read.
    if (!reader.read_line()) {
      refuse_without_datum(s, data);
      return data;
    }
    ++data.header_lines;
  }
  // The record is as long as the highest column named, e.g. columns 1, 2, 3 and 5 read five
  // numbers from each line.
  const int NRMAX = std::max({s.INDXM, s.INDYM, s.INDZM, s.INDMM});
  std::vector<double> DATREC(static_cast<std::size_t>(NRMAX));
  const auto column = [&DATREC](int index) { return DATREC[static_cast<std::size_t>(index - 1)]; };
  const ubc::ObservationNumbers numbers = data_numbers(s);
  for (;;) {
    ObservedData::Line line;
    bool readable = true;
    try {
      reader.read(DATREC);
    } catch (const fortio::ReadError& error) {
      // End of input ends the loop; any other read error marks the line unreadable and reading
      // goes on with the next line.
      if (error.kind() == fortio::ReadError::Kind::EndOfInput) break;
      readable = false;
      note_fault(data, error.line(), std::string("cannot be read: ") + error.what());
    }
    line.line = reader.line_number();
    if (readable) {
      line.x = column(s.INDXM);
      line.y = column(s.INDYM);
      line.z = column(s.INDZM);
      line.value = column(s.INDMM);
      readable = fits_32_bits(line.x) && fits_32_bits(line.y) && fits_32_bits(line.z) &&
                 fits_32_bits(line.value);
      if (!readable) note_fault(data, line.line, "holds a number beyond a 32-bit real");
    }
    if (!readable) {
      // An unreadable line is kept with its line number only, so that each mesh can name it.
      data.lines.push_back({.readable = false, .line = line.line});
      continue;
    }
    // x and y must be finite numbers, while z and the reading are tested with stands_for_no_value.
    if (!std::isfinite(line.x) || !std::isfinite(line.y) || stands_for_no_value(line.z) ||
        stands_for_no_value(line.value)) {
      data.without_value.add(line.line);
      note_fault(data, line.line, "is without a value");
      continue;
    }
    // The error is worked out from the reading less BASE; a line whose error the data number form
    // would write as 0 is passed over.
    if (ubc::written_as_zero(numbers,
                             ubc::observation_error(line.value - s.BASE, s.PCERR, s.ERROFF))) {
      data.without_error.add(line.line);
      note_fault(data, line.line, "has an error that would be written as 0");
      continue;
    }
    data.lines.push_back(line);
  }
  refuse_without_datum(s, data);
  return data;
}

void report_passed_over(const ObservedData& data, RunLog& log) {
  data.without_value.report("data", log);
  data.without_error.report("data", log, "with an error written as 0");
}

}  // namespace ostrel::avocet

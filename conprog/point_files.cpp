/*
 * Reads a point file through ubc::ObservationFileReader, passing its header lines and taking its
 * count, then tests each point's first two values with the caller's `inside`. count_points makes a
 * single pass. copy_points counts first, rewinds the same reader, captures the header text on a
 * second reading of the header and writes the selected points through ubc::ObservationFileWriter,
 * committing after the last one.
 */
#include "conprog/point_files.h"

#include <algorithm>
#include <vector>

#include "conprog/file_names.h"
#include "ubc/observation_file_reader.h"

namespace ostrel::conprog {
namespace {

// Reads through the header lines and the count line.
std::int32_t read_header(ubc::ObservationFileReader& reader, int header_lines,
                         std::vector<std::string>* headers) {
  for (int i = 0; i < header_lines; ++i) {
    std::string line = reader.read_header_text();
    if (headers) headers->push_back(std::move(line));
  }
  // The count read here bounds every loop over points, so exactly that many points are read.
  return reader.read_count();
}

}  // namespace

int count_points(const std::string& input_name, const PointFileLayout& layout,
                 const std::function<bool(double x, double y)>& inside) {
  ubc::ObservationFileReader input(native_path(input_name), input_name);
  // `inside` looks only at values[0] and values[1], the x and y of each point.
  std::vector<double> values(static_cast<std::size_t>(layout.values_to_count));
  const std::int32_t n = read_header(input, layout.header_lines, nullptr);
  int found = 0;
  for (std::int32_t p = 0; p < n; ++p) {
    input.read_values(values);
    if (inside(values[0], values[1])) ++found;
  }
  return found;
}

int copy_points(const std::string& input_name, const std::string& output_name,
                const PointFileLayout& layout,
                const std::function<bool(double x, double y)>& inside,
                ubc::ObservationNumbers numbers) {
  // A topography file in point form reads as an observation file without header lines.
  ubc::ObservationFileReader input(native_path(input_name), input_name);
  // Both spans below view this one buffer, so it takes the larger count: counting 2 and copying 5
  // gives 5 doubles, of which the first pass fills 2 and the second all 5.
  std::vector<double> values(
      static_cast<std::size_t>(std::max(layout.values_to_count, layout.values_to_copy)));
  const std::int32_t n = read_header(input, layout.header_lines, nullptr);
  int found = 0;
  const auto holds = [&] { return inside(values[0], values[1]); };
  const std::span<double> counted(values.data(), static_cast<std::size_t>(layout.values_to_count));
  for (std::int32_t p = 0; p < n; ++p) {
    input.read_values(counted);
    if (holds()) ++found;
  }
  // With no point inside and write_when_empty false, no output file is created or replaced.
  if (found == 0 && !layout.write_when_empty) return 0;

  ubc::ObservationFileWriter output(native_path(output_name), numbers);
  // The header is read again only to capture its lines; the count is read again but unused, and
  // the first pass's `n` bounds the second loop.
  input.rewind();
  std::vector<std::string> headers;
  read_header(input, layout.header_lines, &headers);
  for (const auto& header : headers) output.copied_line(header);
  // The second pass applies the same test to the same x and y, so the lines written match this
  // count.
  output.count_line(found);
  const std::span<double> copied(values.data(), static_cast<std::size_t>(layout.values_to_copy));
  for (std::int32_t p = 0; p < n; ++p) {
    input.read_values(copied);
    if (!holds()) continue;
    for (const double value : copied) output.number(value);
    output.end_line();
  }
  output.commit();
  return found;
}

}  // namespace ostrel::conprog

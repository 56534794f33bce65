/*
 * Copies the points of a point file that the predicate accepts into a new file whose count line
 * gives their number. One loaded text is parsed twice: the count comes before the points, so a
 * first pass only counts accepted points and a second copies the headers and those points. Read
 * faults are rethrown naming the input and its line.
 */
#include "meshbox/point_files.h"

#include <algorithm>
#include <vector>

#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "meshbox/console.h"
#include "meshbox/file_names.h"

namespace ostrel::meshbox {
namespace {

// Reads through the header lines and the count line.
std::int32_t read_header(fortio::ListReader& reader, int header_lines,
                         std::vector<std::string>* headers) {
  // Each header line is taken whole, not as values; an early end is an end-of-input fault.
  for (int i = 0; i < header_lines; ++i) {
    const auto line = reader.read_line();
    if (!line)
      throw fortio::ReadError(fortio::ReadError::Kind::EndOfInput, reader.line_number(),
                              "the file ends in its header lines");
    if (headers) headers->push_back(trim_trailing_blanks(*line));
  }
  // The count follows the headers and is used as read; a negative one leaves both point loops
  // empty.
  std::int32_t count = 0;
  reader.read_values(count);
  return count;
}

}  // namespace

int copy_points(const std::string& input_name, const std::string& output_name,
                const PointFileLayout& layout, const std::function<bool(float x, float y)>& inside,
                const PointWriters& writers) {
  const fortio::InputText input(native_path(input_name));
  const std::string_view text = input.view();
  // Both passes share this buffer, so it is sized for the larger value count; values 0 and 1 go to
  // the predicate as x and y.
  std::vector<float> values(
      static_cast<std::size_t>(std::max(layout.values_to_count, layout.values_to_copy)));
  try {
    fortio::BufferLines count_lines(text);
    fortio::ListReader counter(count_lines);
    const std::int32_t n = read_header(counter, layout.header_lines, nullptr);
    int found = 0;
    const std::span<float> counted(values.data(), static_cast<std::size_t>(layout.values_to_count));
    for (std::int32_t p = 0; p < n; ++p) {
      counter.read(counted);
      if (inside(values[0], values[1])) ++found;
    }
    // Nothing is created when no point falls inside, unless the layout asks for an empty file.
    if (found == 0 && !layout.write_when_empty) return 0;

    fortio::OutputFile output(native_path(output_name));
    fortio::BufferLines copy_lines(text);
    fortio::ListReader copier(copy_lines);
    std::vector<std::string> headers;
    read_header(copier, layout.header_lines, &headers);
    for (const auto& header : headers) output.line(header);
    writers.count(output.buffer(), found);
    output.buffer().push_back('\n');
    const std::span<float> copied(values.data(), static_cast<std::size_t>(layout.values_to_copy));
    for (std::int32_t p = 0; p < n; ++p) {
      copier.read(copied);
      if (!inside(values[0], values[1])) continue;
      writers.point(output.buffer(), copied);
      output.buffer().push_back('\n');
      output.flush_if_full();
    }
    output.close();
    return found;
  } catch (const fortio::ReadError& error) {
    throw fortio::file_read_failure("", input_name, error.line(), error.what());
  }
}

}  // namespace ostrel::meshbox

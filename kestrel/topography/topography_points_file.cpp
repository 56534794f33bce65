/*
 * Reads x, y, z triples from a text file of points, one point to a line, taking the fields at the
 * 1-based columns given and adding the offset to z. A line splits on commas when it holds one,
 * otherwise on blanks, tabs and CR. Lines before the first data line are skipped, only every
 * read_step-th data line is tried, and a line that lacks any of the three numbers is passed over
 * without error.
 */
#include "kestrel/topography/topography_points_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel::kestrel {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The field of the line at `column` (from 1).
std::string_view field_at(std::string_view line, int column, bool commas) {
  std::size_t start = 0;
  for (int field = 1;; ++field) {
    if (!commas)
      while (start < line.size() && is_blank(line[start])) ++start;
    std::size_t end = start;
    if (commas)
      end = std::min(line.find(',', start), line.size());
    else
      while (end < line.size() && !is_blank(line[end])) ++end;
    if (field == column) return line.substr(start, end - start);
    // A column before 1 or past the last field gives an empty field, which number_at rejects.
    if (end >= line.size()) return {};
    start = end + 1;
  }
}

bool number_at(std::string_view line, int column, bool commas, double& value) {
  std::string_view text = field_at(line, column, commas);
  while (!text.empty() && (is_blank(text.front()) || text.front() == '"')) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '"')) text.remove_suffix(1);
  // from_chars takes no leading plus, so it is dropped here; the whole trimmed text must then
  // parse.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

}  // namespace

void read_topography_points(const std::filesystem::path& path,
                            const topography_point_columns& columns, std::vector<double>& xyz) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open '" + path.string() + "'");
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const int step = std::max(columns.read_step, 1);
  std::string_view rest(bytes);
  long long line_number = 0, data_line = 0;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    // The last line may end without a newline, so at most the remaining text is removed.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (++line_number < columns.first_data_line) continue;
    if (data_line++ % step != 0) continue;
    const bool commas = line.find(',') != std::string_view::npos;
    double x = 0, y = 0, z = 0;
    if (!number_at(line, columns.x, commas, x) || !number_at(line, columns.y, commas, y) ||
        !number_at(line, columns.z, commas, z))
      continue;
    // xyz is never cleared, so the points are appended after any it already holds.
    xyz.insert(xyz.end(), {x, y, z + columns.z_offset});
  }
}

}  // namespace ostrel::kestrel

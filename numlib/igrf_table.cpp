/*
 * Parses the IGRF coefficient text into an IgrfTable. Each line is split into whitespace fields.
 * The "g/h" line fixes the epochs and sizes the arrays, and each later "g" or "h" line fills one
 * coefficient for every epoch plus its rate; other lines are skipped. After the loop the table
 * must hold coefficients and strictly increasing epochs. shipped_igrf_table reads the installed
 * file once and keeps the result for all later calls.
 */
#include "numlib/igrf_table.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "common/program_folders.h"
#include "fileio/input_file.h"

namespace ostrel::numlib {

namespace {

// Splits on spaces, tabs and carriage returns; never yields an empty field, and a blank line gives
// an empty vector.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// from_chars is locale-independent and must consume the whole text, so "1.5x" and a leading "+"
// are both rejected.
bool number(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

Result<IgrfTable> read_igrf_table(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  try {
    lines = read_lines(path);
  } catch (const FileError& failure) {
    return failure;
  }
  // Counts every line, including skipped ones, so messages name the line as it appears in the
  // file.
  long line_number = 0;
  const auto malformed = [&](const std::string& why) {
    return Failure("cannot read the IGRF table '" + path.string() + "', line " +
                       std::to_string(line_number) + ": " + why,
                   path, line_number);
  };
  IgrfTable table;
  bool have_epochs = false;
  int rows = 0;
  for (const std::string& line : lines) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    const auto f = fields(line);
    if (f.empty()) continue;
    if (f[0] == "g/h") {
      // Epochs, then the secular-variation column (a text such as "2025-30").
      for (std::size_t i = 3; i + 1 < f.size(); ++i) {
        double year = 0.0;
        if (!number(f[i], year)) return malformed("'" + std::string(f[i]) + "' is not a year");
        table.epochs.push_back(year);
      }
      const std::size_t e = table.epochs.size();
      if (e == 0) return malformed("the epoch line names no epoch");
      // Zero-filled, so a coefficient no line gives stays 0.
      table.g.assign(e, std::vector<double>(igrf_coefficient_count, 0.0));
      table.h = table.g;
      table.g_rate.assign(igrf_coefficient_count, 0.0);
      table.h_rate = table.g_rate;
      have_epochs = true;
      continue;
    }
    if (f[0] != "g" && f[0] != "h") continue;  // the column-name line
    const std::size_t e = table.epochs.size();
    if (!have_epochs) return malformed("a coefficient comes before the epoch line");
    // Type, degree, order, one value per epoch and the rate.
    if (f.size() != e + 4)
      return malformed("a coefficient line needs " + std::to_string(e + 4) + " fields, not " +
                       std::to_string(f.size()));
    double degree = 0.0, order = 0.0;
    if (!number(f[1], degree) || !number(f[2], order))
      return malformed("the degree and order must be numbers");
    // A fractional degree or order is truncated, e.g. "1.7" reads as 1.
    const int n = static_cast<int>(degree), m = static_cast<int>(order);
    if (n < 1 || n > igrf_max_degree || m < 0 || m > n)
      return malformed("degree " + std::string(f[1]) + " and order " + std::string(f[2]) +
                       " are outside the table");
    const bool is_g = f[0] == "g";
    // E.g. n = 1, m = 0 gives 1, and n = 13, m = 13 gives 104, the last of the 105 slots.
    const int at = igrf_coefficient_index(n, m);
    for (std::size_t i = 0; i < e; ++i) {
      double value = 0.0;
      if (!number(f[3 + i], value))
        return malformed("'" + std::string(f[3 + i]) + "' is not a number");
      (is_g ? table.g : table.h)[i][at] = value;
    }
    double rate = 0.0;
    if (!number(f[3 + e], rate))
      return malformed("'" + std::string(f[3 + e]) + "' is not a number");
    (is_g ? table.g_rate : table.h_rate)[at] = rate;
    // A repeated g or h line overwrites the earlier values and still counts.
    ++rows;
  }
  const auto refused = [&](const std::string& why) {
    return Failure("cannot read the IGRF table '" + path.string() + "': " + why, path);
  };
  if (!have_epochs || rows == 0) return refused("it holds no coefficients");
  for (std::size_t i = 1; i < table.epochs.size(); ++i)
    if (!(table.epochs[i] > table.epochs[i - 1])) return refused("its epochs do not increase");
  return table;
}

const IgrfTable* shipped_igrf_table() {
  // A function-local static is initialised once, even if the first calls run concurrently.
  static const std::optional<IgrfTable> table = []() -> std::optional<IgrfTable> {
    const std::filesystem::path folder = executable_folder();
    // The share folder beside the program's folder is tried first; the first file that reads wins,
    // and read failures are discarded.
    for (const auto& place : {folder / ".." / "share" / "ostrel", folder}) {
      auto read = read_igrf_table(place / "igrf14coeffs.txt");
      if (read) return std::move(read).value();
    }
    return std::nullopt;
  }();
  return table ? &*table : nullptr;
}

}  // namespace ostrel::numlib

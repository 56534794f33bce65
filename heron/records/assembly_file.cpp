/*
 * Reads the assembly file into an AssemblyTable indexed by task id and decodes each data line's
 * fixed columns. read_assembly_file bounds the bytes it will read by the run's task count and
 * takes lines holding "TaskID" as the header. It places every other line by the number in columns
 * 1 to 7, notes repeats and ids past the run, and hands each line to decode_cluster_assembly_line.
 * The table grows in steps of kAssemblyTableStep entries, and a later line for a task replaces the
 * earlier entry.
 */
#include "heron/records/assembly_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/checked_numbers.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/input_file.h"

namespace ostrel::heron {

namespace {

// An assembly file holds a header line and a fixed-column line a task (some 200 bytes for
// six components); each assembly program may write its header again.
constexpr std::uint64_t kMostHeadBytes = 1 << 16;
constexpr std::uint64_t kMostBytesPerTask = 1024;

// Returns the number in the 1-based columns first..last, when the field holds one.
std::optional<double> field_number(std::string_view line, size_t first, size_t last) {
  // A line shorter than the field's start holds no number; substr clips a field that runs past the
  // line's end.
  if (line.size() < first) return std::nullopt;
  return read_finite(line.substr(first - 1, last - first + 1));
}

}  // namespace

void AssemblyTable::clear() {
  // Entry 0 is unused, so the 5121 entries hold task ids 1 to 5120.
  lines.assign(kAssemblyTableStep + 1, {});
  header.clear();
  lines_read = 0;
  repeated.clear();
  beyond_run.clear();
}

Result<AssemblyTable> read_assembly_file(const std::filesystem::path& file, int most_tasks,
                                         int ncomp, AssemblyTable table) {
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, returns the table unchanged rather
  // than a failure.
  if (!std::filesystem::exists(file, error)) return table;
  std::vector<std::string> lines;
  // Example: 100 tasks allow 65536 + 100 × 1024 = 167936 bytes before the file is refused.
  const auto most = static_cast<std::uint64_t>(std::clamp(most_tasks, 0, kMostTasks));
  try {
    lines = read_bounded_lines(file, kMostHeadBytes + most * kMostBytesPerTask,
                               "the assembly file of " + integer_text(most) + " tasks");
  } catch (const FileError& failure) {
    return failure;  // kept whole: a caller tells its own lack of open files from the file's fault
  }
  std::set<size_t> seen;
  for (size_t number = 1; number <= lines.size(); ++number) {
    std::string& line = lines[number - 1];
    if (trim_blanks(line).empty()) continue;
    if (line.find("TaskID") != std::string::npos) {
      table.header = line;
      continue;
    }
    const auto id = field_number(line, 1, 7);
    if (!id) continue;
    const auto found = whole_index(*id, most + 1);
    if (!found) {
      // Only an id above the run's task count is noted; other numbers not accepted as an index are
      // skipped without a note.
      if (*id > static_cast<double>(most)) {
        table.beyond_run[static_cast<int>(number)] = std::string(trim_blanks(line.substr(0, 7)));
      }
      continue;
    }
    const size_t index = *found;
    // Every line after the first for an id marks it repeated; the newest line still replaces the
    // entry below.
    if (!seen.insert(index).second) table.repeated.insert(static_cast<int>(index));
    if (index >= table.lines.size()) {
      // Example: with 5121 entries and index 6000, steps = (6000 - 5121) / 5120 + 1 = 1, giving
      // 10241 entries.
      const size_t steps = (index - table.lines.size()) / kAssemblyTableStep + 1;
      table.lines.resize(table.lines.size() + steps * kAssemblyTableStep);
    }
    AssemblyLine& entry = table.lines[index];
    // Reset before decoding, because the decoder keeps the values passed in for fields without a
    // number.
    entry = AssemblyLine{};
    decode_cluster_assembly_line(line, ncomp, entry);
    entry.text = std::move(line);
    // The id of the last line in file order, which need not be the highest id.
    table.lines_read = static_cast<int>(index);
  }
  return table;
}

void decode_cluster_assembly_line(std::string_view text, int ncomp, AssemblyLine& line) {
  line.has_size = false;
  if (trim_blanks(text).empty()) return;
  const auto id = field_number(text, 1, 7);
  if (!id) return;
  const auto task_id = whole_int32(*id);
  if (!task_id) return;
  line.task_id = *task_id;
  if (const auto first = field_number(text, 8, 15)) {
    if (const auto whole = whole_int32(*first)) line.first_datum = *whole;
  }
  if (const auto last = field_number(text, 16, 23)) {
    if (const auto whole = whole_int32(*last)) line.last_datum = *whole;
  }
  if (const auto seconds = field_number(text, 47, 56)) line.assembly_seconds = *seconds;
  // At most six components are decoded, matching entries 1 to 6 of the size arrays.
  for (int k = 1; k <= ncomp && k <= 6; ++k) {
    // Component k's size lies in columns 25k+45 to 25k+56: component 1 at 70 to 81, component 6 at
    // 195 to 206.
    const size_t first = 25 * k + 45;
    if (const auto size = field_number(text, first, first + 11)) {
      line.size_mb[k] = *size / 1024 / 1024;
      line.size_bytes[k] = *size;
      line.has_size = true;
    }
  }
}

}  // namespace ostrel::heron

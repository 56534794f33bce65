#include "heron/records/assembly_check.h"

#include "common/number_format.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

std::string task_text(int task) { return "task " + integer_text(task); }

}  // namespace

std::string assembly_chain_fault(const AssemblyTable& table, int last, int ndata, int ncomp) {
  // The last datum of the task before; starting at 0 means task 1 must begin at datum 1.
  int before = 0;
  // Indexed 1 to ncomp with entry 0 unused; starting at 0 means task 1's sizes only need to be
  // above 0.
  std::vector<double> sizes(ncomp + 1, 0);
  for (int id = 1; id <= last; ++id) {
    if (id >= static_cast<int>(table.lines.size()) || table.lines[id].text.empty()) {
      return "it has no line for " + task_text(id);
    }
    if (table.repeated.count(id)) return task_text(id) + " has more than one line";
    const AssemblyLine& line = table.lines[id];
    // Example: if task 1 covers data 1 to 40, task 2's line must start at 41 and end between 41
    // and ndata.
    if (!line.has_size || line.task_id != id || line.first_datum != before + 1 ||
        line.last_datum < line.first_datum || line.last_datum > ndata) {
      return "the line of " + task_text(id) + " gives data " + integer_text(line.first_datum) +
             " to " + integer_text(line.last_datum) + " after data 1 to " + integer_text(before);
    }
    for (int k = 1; k <= ncomp; ++k) {
      // Written as a negated greater-than, so an equal size, a NaN size and a missing size (-1)
      // all fail.
      if (!(line.size_bytes[k] > sizes[k])) {
        return "the part of " + task_text(id) + " did not make matrix " + integer_text(k) + " grow";
      }
      sizes[k] = line.size_bytes[k];
    }
    before = line.last_datum;
  }
  return {};
}

std::vector<long long> recorded_matrix_sizes(const AssemblyTable& table, int task, int ncomp) {
  std::vector<long long> sizes(ncomp, -1);
  if (task < 1 || task >= static_cast<int>(table.lines.size())) return sizes;
  const AssemblyLine& line = table.lines[task];
  for (int k = 1; k <= ncomp; ++k) {
    // A negative size means the field held no number; the upper bound keeps the cast to long long
    // in range.
    if (line.size_bytes[k] >= 0 && line.size_bytes[k] < 9.0e15) {
      sizes[k - 1] = static_cast<long long>(line.size_bytes[k]);
    }
  }
  return sizes;
}

std::string matrix_size_fault(const std::vector<fs::path>& files,
                              const std::vector<long long>& recorded, int task, bool cut_longer,
                              std::string* cut) {
  for (size_t i = 0; i < files.size(); ++i) {
    // A file beyond the recorded list counts as one with no recorded size.
    const long long want = i < recorded.size() ? recorded[i] : -1;
    const std::string name = files[i].filename().string();
    std::error_code error;
    const auto size = fs::file_size(files[i], error);
    if (error) return name + " cannot be read: " + error.message();
    const long long have = static_cast<long long>(size);
    if (want < 0) return "the line of " + task_text(task) + " gives no size for " + name;
    if (have == want) continue;
    // Only a longer file is cut back; a shorter file, or a longer one without cut_longer, is
    // reported.
    if (have > want && cut_longer) {
      fs::resize_file(files[i], static_cast<std::uintmax_t>(want), error);
      if (error) return name + " cannot be cut back to its record: " + error.message();
      if (cut) {
        *cut += (cut->empty() ? "" : ", ") + name + " cut back from " + integer_text(have) +
                " to " + integer_text(want) + " bytes";
      }
      continue;
    }
    return name + " holds " + integer_text(have) + " bytes, its assembly file says " +
           integer_text(want) + " after " + task_text(task);
  }
  return {};
}

}  // namespace ostrel::heron

// The assembly file that the outside assembly program appends to, one fixed-column line per
// assembled task, and the table of its lines indexed by task id.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "heron/setup/task_split.h"

namespace ostrel::heron {

inline constexpr int kAssemblyTableStep = 5120;

// The note before why an assembly file could not be read.
inline constexpr std::string_view kAssemblyLoadFailed =
    "An error occurred while loading the assembly log file: ";

// One data line of the assembly file, decoded when it is read.
struct AssemblyLine {
  std::string text;  // as written, for the run's log; empty: the file has no line for the task
  int task_id = 0;
  int first_datum = 0;
  int last_datum = 0;
  double assembly_seconds = 0;         // columns 47-56; 0 when they hold no number
  std::array<double, 7> size_mb = {};  // components 1..6; entry 0 unused
  // The same sizes in bytes as written: the size of each component's matrix file once the
  // task's part is in it; -1 where the field holds no number.
  std::array<double, 7> size_bytes = {-1, -1, -1, -1, -1, -1, -1};
  bool has_size = false;  // a component's size was read
};

// The data lines of the assembly file by task id, each decoded for the run's components.
struct AssemblyTable {
  std::vector<AssemblyLine> lines = std::vector<AssemblyLine>(kAssemblyTableStep + 1);
  std::string header;      // the last line read that holds "TaskID"
  int lines_read = 0;      // task id of the last data line read
  std::set<int> repeated;  // task ids that have more than one line in the file
  // The lines passed over because they name a task beyond the run's: line number (from 1)
  // and the task as the line writes it.
  std::map<int, std::string> beyond_run;

  // Forgets every line: an empty header, no line read, 5121 empty entries.
  void clear();
};

// Returns the table with the assembly file's lines read into it and decoded for `ncomp`
// components (a missing file leaves it as it is), or why the file cannot be read: also a
// file larger than the assembly of `most_tasks` tasks ever makes, which is refused unread.
// The table grows to fit the task ids up to `most_tasks`, so that it never costs more than
// the run it serves; a line of a higher id is passed over and noted in `beyond_run`.
Result<AssemblyTable> read_assembly_file(const std::filesystem::path& file, int most_tasks,
                                         int ncomp, AssemblyTable table = {});

// Decodes the text of a data line for ncomp components into `line`, whose text it leaves
// as it is. Outputs whose field holds no number, or one beyond a 32-bit whole number, keep
// the values passed in.
void decode_cluster_assembly_line(std::string_view text, int ncomp, AssemblyLine& line);

}  // namespace ostrel::heron

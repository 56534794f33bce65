// The tasks a run finished but could not assemble (a gap before them, a stop, a failed
// assembly), kept for the next Start: the run leaves its job folder with their files and
// a record in the inversion folder, "Pelorus_job_<job>_finished.lst" (CR LF lines):
//   Finished tasks of job 000007, kept for the next run
//   Job folder: <the job folder on this computer>
//   Data file: <the cluster data file of the job>
//   <the record of the inputs the tasks were made from, as beside a matrix (matrix_inputs.h)>
//   <task> <first datum> <last datum> <slot label>      (one line per task)
// A later Start whose task has the same number and range, over inputs that the record names,
// takes the task's files over instead of computing it again. A list without a record (of a
// run before records were kept) is read, but its tasks are never taken over. Every file a task
// leaves in the job folder is named after it ("Pelorus_job_<job>_task_<task>..."), so that
// its files are known. The list is the run's own file: it is replaced whole, never
// written through a link, and read only up to what a list of its tasks can hold.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "heron/records/matrix_inputs.h"

namespace ostrel::heron {

struct KeptTask {
  int task = 0;
  int first_datum = 0;
  int last_datum = 0;
  std::string slot_label;
};

struct KeptTasks {
  std::string job_text;  // six digits
  std::filesystem::path job_folder;
  std::string data_file;
  std::vector<KeptTask> tasks;
  std::optional<MatrixInputs> inputs{};  // what the tasks were made from; none: not recorded
};

// Returns "Pelorus_job_<job in six digits>_finished.lst".
std::string kept_tasks_name(std::string_view job_text);
// Returns the job of a record's name ("000007"), or nothing for another name.
std::optional<std::string> job_of_kept_tasks(std::string_view file_name);

// Writes the record whole, or throws FileError and leaves the older one (also when a link,
// a pipe, a device or a folder stands in its place).
void write_kept_tasks(const std::filesystem::path& file, const KeptTasks& kept);
// Reads a record of at most `most_tasks` tasks, or says why it is none: it cannot be read,
// it holds more than such a record can (refused unread), or it is not a record.
Result<KeptTasks> read_kept_tasks(const std::filesystem::path& file, int most_tasks);

// Returns "Pelorus_job_<job>_task_<task>", six digits each: the start of the names of a
// task's files.
std::string task_file_prefix(std::string_view job_six, int task);

}  // namespace ostrel::heron

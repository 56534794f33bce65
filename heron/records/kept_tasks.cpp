/*
 * Names, writes and reads the list of tasks a run finished but did not assemble. write_kept_tasks
 * builds the whole text in memory and hands it to an OutputFile that commits it in one step. The
 * text is three head lines, then the optional record of inputs from matrix_inputs_text, then one
 * line per task. read_kept_tasks takes the job from the file's name, not from the first line, and
 * reads no more bytes than a list of most_tasks tasks can hold. It then parses the head, the
 * optional record and the task lines, in that order.
 */
#include "heron/records/kept_tasks.h"

#include <algorithm>
#include <cstdint>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/input_file.h"
#include "fileio/output_file.h"
#include "heron/records/run_file_names.h"
#include "heron/setup/task_split.h"

namespace ostrel::heron {

namespace {

// kPrefix and kEnd serve both kept_tasks_name and job_of_kept_tasks, so a name that is written is
// always one that is read back.
constexpr std::string_view kPrefix = "Pelorus_job_";
constexpr std::string_view kEnd = "_finished.lst";
constexpr std::string_view kFolderKey = "Job folder: ";
constexpr std::string_view kDataKey = "Data file: ";
// The first three lines (two of them names of at most 4096 bytes) and the record of inputs,
// then a line a task: three numbers and a slot label.
constexpr std::uint64_t kMostHeadBytes = 3 * 4200 + kMostInputsRecordBytes;
// The bound for one task line: three numbers of at most ten digits, a slot label and CR LF, with
// room to spare.
constexpr std::uint64_t kMostTaskLineBytes = 512;

// Accepts only integers from 0 to 1000000000, all of which fit an int. Text that parse_integer
// refuses, or a value outside that range, gives nothing.
std::optional<int> whole_number(std::string_view text) {
  const auto value = parse_integer(text);
  if (!value || *value < 0 || *value > 1000000000) return {};
  return static_cast<int>(*value);
}

}  // namespace

std::string kept_tasks_name(std::string_view job_text) {
  // The job is padded first, so "7" gives "Pelorus_job_000007_finished.lst".
  return std::string(kPrefix) + job_six_digits(job_text) + std::string(kEnd);
}

std::optional<std::string> job_of_kept_tasks(std::string_view file_name) {
  if (!file_name.starts_with(kPrefix) || !file_name.ends_with(kEnd)) return {};
  const auto job =
      file_name.substr(kPrefix.size(), file_name.size() - kPrefix.size() - kEnd.size());
  // Only exactly six decimal digits count as a job, so "Pelorus_job_7_finished.lst" gives nothing.
  if (job.size() != 6 || job.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return std::string(job);
}

void write_kept_tasks(const std::filesystem::path& file, const KeptTasks& kept) {
  // The first line is for people to read: read_kept_tasks skips it.
  std::string text = "Finished tasks of job " + kept.job_text + ", kept for the next run\r\n";
  text += std::string(kFolderKey) + kept.job_folder.string() + "\r\n";
  text += std::string(kDataKey) + kept.data_file + "\r\n";
  // Without inputs no record lines are written, and the tasks start on the fourth line.
  if (kept.inputs) text += matrix_inputs_text(*kept.inputs);
  for (const auto& task : kept.tasks) {
    // Each task line is four words split by single blanks, so a slot label must hold no blank to
    // read back as one word.
    text += integer_text(task.task) + " " + integer_text(task.first_datum) + " " +
            integer_text(task.last_datum) + " " + task.slot_label + "\r\n";
  }
  // The list becomes the file only at commit; before that the older list stays as it was.
  OutputFile out(file, OutputFile::OwnFile{});
  out.write(text);
  out.commit();
}

Result<KeptTasks> read_kept_tasks(const std::filesystem::path& file, int most_tasks) {
  // Puts the file's name before each reason the file is refused.
  const auto not_a_list = [&](const std::string& why) {
    return Failure("'" + file.string() + "' is not a list of kept tasks: " + why, file);
  };
  const auto job = job_of_kept_tasks(file.filename().string());
  if (!job) return not_a_list("its name is not \"Pelorus_job_<job>_finished.lst\"");
  std::vector<std::string> lines;
  try {
    // A negative most_tasks counts as zero. With most_tasks 100 the bound is 3*4200 + 1048576 +
    // 100*512 = 1112376 bytes.
    const auto most = static_cast<std::uint64_t>(std::max(most_tasks, 0));
    lines = read_bounded_lines(file, kMostHeadBytes + most * kMostTaskLineBytes,
                               "a list of " + integer_text(most) + " kept tasks");
  } catch (const FileError& failure) {
    // A read failure, including a file larger than the bound, comes back as a Failure, not as a
    // thrown error.
    return Failure(failure.what(), file);
  }
  // The keys are checked on the second and third lines; the first line's text is not checked.
  if (lines.size() < 3 || !starts_with_text(lines[1], kFolderKey) ||
      !starts_with_text(lines[2], kDataKey)) {
    return not_a_list("it does not name its job folder and data file on lines 2 and 3");
  }
  KeptTasks kept;
  kept.job_text = *job;
  kept.job_folder = std::string(trim_blanks(std::string_view(lines[1]).substr(kFolderKey.size())));
  kept.data_file = std::string(trim_blanks(std::string_view(lines[2]).substr(kDataKey.size())));
  size_t first_task_line = 3;
  // The record is told by its header line. It runs on while lines start with "input", "named" or
  // "data", and the task lines begin at the first line that does not.
  if (lines.size() > 3 && is_inputs_record_head(lines[3])) {
    // The lines come without their endings, so they are joined again with "\n" for
    // parse_matrix_inputs to split.
    std::string record = lines[3] + "\n";
    for (first_task_line = 4;
         first_task_line < lines.size() && is_inputs_record_line(lines[first_task_line]);
         ++first_task_line) {
      record += lines[first_task_line] + "\n";
    }
    auto inputs = parse_matrix_inputs(record);
    if (!inputs) {
      return not_a_list("its record of inputs, from line 4 on, cannot be read: " +
                        std::string(inputs.failure().what()));
    }
    kept.inputs = std::move(*inputs);
  }
  for (size_t i = first_task_line; i < lines.size(); ++i) {
    const auto words = split_text(trim_blanks(lines[i]), ' ');
    // Blank lines are passed over wherever they stand.
    if (words.empty() || (words.size() == 1 && words[0].empty())) continue;
    // A line of other than four words leaves all three numbers empty, so it is refused below.
    const auto task = words.size() == 4 ? whole_number(words[0]) : std::nullopt;
    const auto first = words.size() == 4 ? whole_number(words[1]) : std::nullopt;
    const auto last = words.size() == 4 ? whole_number(words[2]) : std::nullopt;
    // Task numbers start at 1 and data at 0: "3 120 179 b" gives task 3 over data 120 to 179 in
    // slot "b".
    if (!task || !first || !last || *task < 1) {
      // i counts from 0, so i + 1 is the line's number as a person counts it.
      return not_a_list("line " + integer_text(static_cast<long long>(i + 1)) +
                        " is not \"<task> <first datum> <last datum> <slot>\"");
    }
    kept.tasks.push_back({*task, *first, *last, std::string(words[3])});
  }
  return kept;
}

std::string task_file_prefix(std::string_view job_six, int task) {
  return task_name(job_six, task);
}

}  // namespace ostrel::heron

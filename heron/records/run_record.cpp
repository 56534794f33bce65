/*
 * Writes and reads the record of which run holds an inversion folder, and words the message shown
 * when the folder is found held. The record is a few CR LF lines: the job, the controller's
 * computer and process, the start time, and the assembly program's process when there is one. It
 * is written whole through OutputFile. Reading takes the job from the first line and each other
 * value from any later line by its key, so those lines may come in any order and missing ones keep
 * their defaults. folder_held_message weighs the record against the process the system names as
 * holder, and against whether the recorded processes still run.
 */
#include "heron/records/run_record.h"

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/file_error.h"
#include "fileio/input_file.h"
#include "fileio/output_file.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kFirst = "Cluster run of job ";
constexpr std::string_view kController = "Controller: ";
constexpr std::string_view kProcess = " process ";
constexpr std::string_view kStarted = "Started: ";
constexpr std::string_view kAssembly = "Assembly program: process ";
constexpr std::string_view kOnlyOne = "only one cluster run at a time may use it.";

// Only 1 to 2147483647 counts as a process; anything else gives 0, meaning none.
long long process_number(std::string_view text) {
  const auto value = parse_integer(text);
  return value && *value >= 1 && *value <= 2147483647 ? *value : 0;
}

}  // namespace

void write_run_record(const std::filesystem::path& file, const RunRecord& record) {
  std::string text = std::string(kFirst) + record.job_text + "\r\n";
  text += std::string(kController) + record.computer + std::string(kProcess) +
          integer_text(record.controller) + "\r\n";
  text += std::string(kStarted) + record.started + "\r\n";
  // An assembly of 0 writes no line, and reading that back leaves assembly at 0.
  if (record.assembly > 0) text += std::string(kAssembly) + integer_text(record.assembly) + "\r\n";
  OutputFile out(file, OutputFile::OwnFile{});
  out.write(text);
  out.commit();
}

Result<RunRecord> read_run_record(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  try {
    // The read stops at kMostRunRecordBytes, so a large file is refused rather than read.
    lines = read_bounded_lines(file, kMostRunRecordBytes, "a run record");
  } catch (const FileError& failure) {
    return Failure(failure.what(), file);
  }
  // Only the first line is required; a record of that line alone reads with every other value
  // empty or 0.
  if (lines.empty() || !starts_with_text(lines[0], kFirst)) {
    return Failure("'" + file.string() + "' is not a run record: its first line is not \"" +
                       std::string(kFirst) + "<job>\"",
                   file);
  }
  RunRecord record;
  record.job_text = std::string(trim_blanks(std::string_view(lines[0]).substr(kFirst.size())));
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (starts_with_text(line, kController)) {
      const std::string_view rest = line.substr(kController.size());
      // The last " process " splits the line, so a computer name holding those words still reads
      // right. "Controller: lab process 2 process 4812" gives computer "lab process 2" and
      // controller 4812.
      const auto at = rest.rfind(kProcess);
      // A controller line without the marker is passed over, leaving computer and controller
      // unset.
      if (at == std::string_view::npos) continue;
      record.computer = std::string(trim_blanks(rest.substr(0, at)));
      record.controller = process_number(rest.substr(at + kProcess.size()));
    } else if (starts_with_text(line, kStarted)) {
      record.started = std::string(trim_blanks(line.substr(kStarted.size())));
    } else if (starts_with_text(line, kAssembly)) {
      record.assembly = process_number(line.substr(kAssembly.size()));
    }
  }
  return record;
}

std::string folder_held_message(const std::optional<RunRecord>& holder,
                                const FolderHold::Holder& process, std::string_view computer,
                                const std::function<bool(long long)>& runs) {
  std::string process_holds = "A process holds this inversion folder: " + std::string(kOnlyOne);
  // When the system names the holding process, the message names it and, when known, its program.
  if (process.process > 0) {
    process_holds = "Process " + integer_text(process.process) +
                    (process.program.empty() ? "" : " (" + process.program + ")") +
                    " holds this inversion folder: " + std::string(kOnlyOne);
  }
  // Without a record, only the system's holder can be named.
  if (!holder) return process_holds;
  const std::string job = "job " + holder->job_text;
  // Computer names are compared regardless of case.
  const bool here = equal_case_blind(holder->computer, computer);
  // A controller on another computer cannot be looked at from here: it is taken to run.
  const bool controller_runs = !here || (holder->controller > 0 && runs(holder->controller));
  const bool assembly_runs = holder->assembly > 0 && runs(holder->assembly);
  // A record that does not name the process the system says took the hold (a record a
  // killed run left, or one that names a process it made up) is not about that hold; an
  // assembly program that still runs holds the folder of a run that has ended.
  const bool named =
      here && (process.process == holder->controller || process.process == holder->assembly);
  // The system's holder wins when the record does not name it and no recorded assembly runs. For
  // example, a record here with ended controller 4812 and no assembly, against holder 5000, gives
  // the message about process 5000.
  if (process.process > 0 && !named && !assembly_runs) return process_holds;
  // A controller that runs, or one on another computer, means the recorded job itself still holds
  // the folder.
  if (controller_runs) {
    std::string text = "Job " + holder->job_text + " is running in this inversion folder (Heron";
    if (holder->controller > 0) text += ", process " + integer_text(holder->controller);
    if (!holder->computer.empty()) text += " on " + holder->computer;
    if (!holder->started.empty()) text += ", started " + holder->started;
    return text + "): " + std::string(kOnlyOne);
  }
  // The controller has ended. The folder is held either by the recorded assembly that still runs
  // or by an unnamed program the run started.
  const std::string program =
      assembly_runs ? "its assembly program (process " + integer_text(holder->assembly) + ")"
                    : "a program it started";
  return "The run of " + job + " has ended, but " + program +
         " still works in this inversion folder: a new cluster run may start once it has ended.";
}

}  // namespace ostrel::heron

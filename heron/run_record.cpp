/*
 * Writes and reads the record a cluster run leaves in its inversion folder, and words the message
 * shown when another run holds that folder. The record is a set of CRLF lines in a fixed order:
 * the job, the controller's computer and process, the start stamp, and an assembly process line
 * only when there is one. Reading matches lines on the same prefixes, so a missing or unknown line
 * leaves its field at its default. folder_held_message then combines the record, if one could be
 * read, with a check from the caller of whether a process runs.
 */
#include "heron/run_record.h"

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

// Only the numbers 1 to 2147483647 count. Anything else, including text that does not parse, gives
// 0, which the checks below treat as no process.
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
  if (record.assembly > 0) text += std::string(kAssembly) + integer_text(record.assembly) + "\r\n";
  OutputFile out(file);
  out.write(text);
  out.commit();
}

std::optional<RunRecord> read_run_record(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  try {
    lines = read_lines(file);
  } catch (const FileError&) {
    // A file that cannot be read is reported the same way as one that is not a run record.
    return std::nullopt;
  }
  if (lines.empty() || !starts_with_text(lines[0], kFirst)) return std::nullopt;
  RunRecord record;
  record.job_text = std::string(trim_blanks(std::string_view(lines[0]).substr(kFirst.size())));
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (starts_with_text(line, kController)) {
      const std::string_view rest = line.substr(kController.size());
      // rfind splits at the last " process ", so a computer name that contains those words still
      // parses. A line without them is skipped. For example, "Controller: NODE1 process 4321"
      // gives the computer NODE1 and the controller 4321.
      const auto at = rest.rfind(kProcess);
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

std::string folder_held_message(const std::optional<RunRecord>& holder, std::string_view computer,
                                const std::function<bool(long long)>& runs) {
  // No readable record means nothing is known about the holder, so the message names no one.
  if (!holder) {
    return "Another cluster run holds this inversion folder: " + std::string(kOnlyOne);
  }
  const std::string job = "job " + holder->job_text;
  const bool here = equal_case_blind(holder->computer, computer);
  // A controller on another computer cannot be looked at from here: it is taken to run.
  const bool controller_runs = !here || (holder->controller > 0 && runs(holder->controller));
  if (controller_runs) {
    std::string text = "Job " + holder->job_text + " is running in this inversion folder (Heron";
    if (holder->controller > 0) text += ", process " + integer_text(holder->controller);
    if (!holder->computer.empty()) text += " on " + holder->computer;
    if (!holder->started.empty()) text += ", started " + holder->started;
    return text + "): " + std::string(kOnlyOne);
  }
  // The controller is gone, so something it left behind still holds the folder. That is named as
  // the assembly program only when the recorded assembly process still runs.
  const std::string program =
      holder->assembly > 0 && runs(holder->assembly)
          ? "its assembly program (process " + integer_text(holder->assembly) + ")"
          : "a program it started";
  return "The run of " + job + " has ended, but " + program +
         " still works in this inversion folder: a new cluster run may start once it has ended.";
}

}  // namespace ostrel::heron

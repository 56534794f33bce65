/*
 * Validates the settings boxes of a cluster run in a fixed order and fills the run's settings,
 * work paths, server table and slot table as each check passes. The internal check stops at the
 * first failure and returns its message, or an empty string when all pass. check_cluster_settings
 * shows that one message, or the text of any exception thrown while checking, and turns the result
 * into 0 or -1. The drive helpers map the work drive "/" to a bare "\" and a drive letter to "C:\"
 * here or "\\server\C\" on a server.
 */
#include "heron/setup/cluster_settings_check.h"

#include <cctype>
#include <cmath>
#include <exception>
#include <limits>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "heron/servers/server_list.h"
#include "heron/setup/task_split.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kBadMaxTasks = "The maximum number of tasks is not valid";
constexpr std::string_view kNoWorkDrive = "No work drive has been specified";
constexpr std::string_view kNoWorkFolder = "No work folder name has been specified";
constexpr std::string_view kNoJob = "No job ID has been specified";
constexpr std::string_view kBadJob = "The job ID is not valid";
constexpr std::string_view kNoServers = "No server names have been specified";
constexpr std::string_view kNoServersDecoded = "No server names have been decoded from the list";
constexpr std::string_view kNoSlots = "No Task Servers have been decoded from the list";
constexpr std::string_view kCheckFailed = "An error occured while checking the settings: ";
constexpr std::string_view kBlankDrive = "The work drive must not contain blanks";
constexpr std::string_view kBadDrive =
    "The work drive must be a drive letter or / (the root of this computer's file system)";
constexpr std::string_view kBlankFolder = "The work folder name must not contain blanks";
constexpr std::string_view kBlankShare = "The network share name must not contain blanks";

// Job IDs run from 1 to 999999, so they never take more than six digits.
constexpr int kMaxJob = 999999;

bool has_blank(std::string_view text) { return text.find(' ') != std::string_view::npos; }

// Empty text is not all digits, and a sign, a point or a blank fails here before any parsing.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The checks in order; returns the message of the first that fails, or empty.
std::string check(const SettingsBoxes& boxes, std::string_view computer_name,
                  ControllerState& state) {
  ClusterRunSettings& s = state.settings;
  // Cleared first, so a check that fails before the server list is decoded leaves no tables from
  // an earlier check.
  state.servers.clear();
  state.task_slots.clear();
  const auto max_tasks = parse_number(boxes.max_tasks.text());
  // The box may hold a fraction: "2.5" passes and becomes 2 under the default rounding, while
  // "0.4" passes, rounds to 0 and falls back to 100 below.
  if (!max_tasks || *max_tasks <= 0 || *max_tasks > kMostTasks) {
    return std::string(kBadMaxTasks);
  }
  s.max_tasks = static_cast<int>(std::nearbyint(*max_tasks));
  if (s.max_tasks < 1) s.max_tasks = 100;
  s.task_target = s.max_tasks;

  s.work_drive = std::string(trim_blanks(boxes.work_drive.text()));
  if (s.work_drive.empty()) return std::string(kNoWorkDrive);
  if (has_blank(s.work_drive)) return std::string(kBlankDrive);
  // What the drive list offers, and nothing else: any other text would become part of a
  // folder name ("QQ:", "/data/x:") made wherever Heron happens to run.
  const bool letter =
      s.work_drive.size() == 1 && std::isalpha(static_cast<unsigned char>(s.work_drive[0]));
  if (!letter && s.work_drive != "/") return std::string(kBadDrive);

  s.work_folder = std::string(trim_blanks(boxes.work_folder.text()));
  // Only one backslash is taken from each end: "\Runs\" becomes "Runs", "\\Runs" becomes "\Runs".
  const std::string stripped = stripped_work_folder(s.work_folder);
  if (stripped.empty()) return std::string(kNoWorkFolder);
  if (has_blank(stripped)) return std::string(kBlankFolder);

  s.job_text = std::string(trim_blanks(boxes.job_id.text()));
  if (s.job_text.empty()) return std::string(kNoJob);
  if (!all_digits(s.job_text)) return std::string(kBadJob);
  const auto job = parse_integer(s.job_text);
  // Leading zeros pass: "000012" is job 12, while "0" and "1000000" fail.
  if (!job || *job < 1 || *job > kMaxJob) return std::string(kBadJob);

  s.use_rpc = boxes.use_rpc.checked();
  s.network_share = std::string(trim_blanks(boxes.network_share.text()));
  if (has_blank(s.network_share)) return std::string(kBlankShare);
  s.computer_name = std::string(computer_name);

  const std::string job_part = "Job_" + s.job_text;
  s.job_folder = stripped + "\\" + job_part;
  s.local_work_path = local_drive_text(s.work_drive) + s.job_folder + "\\";
  // A share gives "<share>\Job_12\" without the work folder, "/" reuses the local path, and a
  // drive letter gives "\\<computer>\C\Runs\Job_12\" for folder "Runs" and job "12".
  s.network_work_path = !s.network_share.empty() ? s.network_share + "\\" + job_part + "\\"
                        : s.work_drive == "/"    ? s.local_work_path
                                              : server_drive_text(s.computer_name, s.work_drive) +
                                                    s.job_folder + "\\";

  const std::string list_text(trim_blanks(boxes.server_list.text()));
  if (list_text.empty()) return std::string(kNoServers);
  auto lines = list_lines(list_text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Trailing empty lines do not count, so a list with no line left is treated as no list at all.
  if (lines.empty()) return std::string(kNoServers);
  auto decoded = decode_server_list(list_text);
  if (!decoded) return decoded.failure().what();
  if (decoded->servers.empty()) return std::string(kNoServersDecoded);

  state.servers = std::move(decoded->servers);
  state.task_slots = build_slot_table(state.servers);
  if (state.task_slots.empty()) return std::string(kNoSlots);
  // After merging a repeated name, the box is rewritten so that it shows the list that was
  // actually used.
  if (decoded->merged) boxes.server_list.set_text(server_list_text(state.servers));
  return {};
}

}  // namespace

std::string local_drive_text(std::string_view work_drive) {
  // "C" gives "C:\", and "/" gives "\".
  return work_drive == "/" ? "\\" : std::string(work_drive) + ":\\";
}

std::string server_drive_text(std::string_view server, std::string_view work_drive) {
  // The root is the same folder on every computer of a cluster that shares its file system.
  if (work_drive == "/") return "\\";
  return "\\\\" + std::string(server) + "\\" + std::string(work_drive) + "\\";
}

std::string stripped_work_folder(std::string_view work_folder) {
  std::string_view folder = work_folder;
  if (!folder.empty() && folder.front() == '\\') folder.remove_prefix(1);
  if (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  return std::string(folder);
}

int check_cluster_settings(const SettingsBoxes& boxes, std::string_view computer_name,
                           ControllerState& state, Prompt& prompt) {
  // Any failure, whether a message or an exception, ends in -1 after exactly one message has been
  // shown.
  try {
    const std::string message = check(boxes, computer_name, state);
    if (message.empty()) return 0;
    prompt.show_message(message);
  } catch (const std::exception& error) {
    prompt.show_message(std::string(kCheckFailed) + error.what());
  }
  return -1;
}

}  // namespace ostrel::heron

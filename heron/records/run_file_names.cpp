/*
 * Builds the names of a cluster run's files, and the command lines of its outside programs, from
 * the job text and the cluster data file's name. It also takes job numbers back out of file names.
 * Names that start with "Pelorus_job_" pad the job to six digits; the initialisation's names keep
 * the job as typed.
 */
#include "heron/records/run_file_names.h"

#include <charconv>
#include <cmath>

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kInitPrefix = "pelorus_cluster_init_";
constexpr std::string_view kInitLogEnd = ".log";

// The data file's name without its extension of 4 characters (".dat").
std::string data_file_stem(std::string_view cluster_data_file) {
  // A name shorter than four characters gives an empty stem; "job7.dat" gives "job7".
  return std::string(cluster_data_file.substr(
      0, cluster_data_file.size() >= 4 ? cluster_data_file.size() - 4 : 0));
}

}  // namespace

std::string job_six_digits(std::string_view job_text) {
  const auto value = parse_number(job_text);
  // The job is rounded to the nearest whole number. Text that is no number gives 0, so "000000".
  return format_number(value ? std::nearbyint(*value) : 0, "000000");
}

std::string info_file_name(std::string_view job_text) {
  return std::string(kInitPrefix) + std::string(job_text) + ".info";
}

std::string init_log_name(std::string_view job_text) {
  return std::string(kInitPrefix) + std::string(job_text) + std::string(kInitLogEnd);
}

std::optional<std::string> job_of_init_log(std::string_view file_name) {
  if (!file_name.starts_with(kInitPrefix) || !file_name.ends_with(kInitLogEnd)) return {};
  // 4 is the length of ".log": "pelorus_cluster_init_7.log" gives "7", and
  // "pelorus_cluster_init_.log" gives nothing.
  const auto job = file_name.substr(kInitPrefix.size(), file_name.size() - kInitPrefix.size() - 4);
  if (job.empty()) return {};
  return std::string(job);
}

std::optional<long long> job_of_file_name(std::string_view file_name) {
  // Every position is tried, with both marks compared regardless of case. The first mark followed
  // by a digit decides: "pelorus_job_000007_process.log" matches "job_" at position 8 and reads
  // 000007 as 7.
  for (size_t at = 0; at < file_name.size(); ++at) {
    for (const std::string_view mark : {std::string_view("job_"), std::string_view("init_")}) {
      if (!equal_case_blind(file_name.substr(at, mark.size()), mark)) continue;
      const std::string_view rest = file_name.substr(at + mark.size());
      if (rest.empty() || rest[0] < '0' || rest[0] > '9') continue;
      long long job = 0;
      // from_chars stops at the first non-digit. A number too large for long long is passed over,
      // and the scan goes on.
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), job);
      if (error == std::errc() && end != rest.data()) return job;
    }
  }
  return {};
}

std::string assembly_file_name(std::string_view cluster_data_file) {
  return data_file_stem(cluster_data_file) + "_assembly.dat";
}

std::string process_log_name(std::string_view cluster_data_file) {
  return data_file_stem(cluster_data_file) + "_process.log";
}

std::string job_semaphore_name(std::string_view job_text) {
  return "Pelorus_job_" + job_six_digits(job_text) + ".sem";
}

std::string job_settings_name(std::string_view job_text) {
  return "Pelorus_job_" + job_six_digits(job_text) + ".inp";
}

std::vector<std::string> matrix_file_names(int ncomp, const std::vector<std::string>& suffixes) {
  // One component, or none, gives the single name, and the suffixes are not used.
  if (ncomp <= 1) return {"corvex.mtx"};
  std::vector<std::string> names;
  // Gives no more names than there are suffixes, even when ncomp is larger.
  for (int k = 0; k < ncomp && k < static_cast<int>(suffixes.size()); ++k) {
    names.push_back("corvex_" + suffixes[k] + ".mtx");
  }
  return names;
}

bool is_matrix_file_name(std::string_view name) {
  if (name == "corvex.mtx") return true;
  // Lengths over 11 require at least one character between "corvex_" and ".mtx", so "corvex_.mtx"
  // is refused.
  return name.size() > 11 && name.starts_with("corvex_") && name.ends_with(".mtx");
}

std::string init_command(std::string_view job_text) {
  return "pelorus pelorus.inp CLUSTER=" + std::string(job_text);
}

std::string assembly_command(std::string_view path, std::string_view cluster_data_file,
                             int first_task, std::string_view slot_label, int count) {
  // The path is put directly before the data file's name, with no separator added.
  std::string command = "pelorus_cluster_assemble " + std::string(path) +
                        std::string(cluster_data_file) + " " + integer_text(first_task) + " " +
                        std::string(slot_label);
  // The count is added only for more than one task.
  if (count > 1) command += " " + integer_text(count);
  return command;
}

}  // namespace ostrel::heron

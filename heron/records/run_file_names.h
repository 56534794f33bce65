// The names of a cluster run's files and the command lines of the outside programs that a
// run starts on this computer. All files lie in the inversion folder but the task markers,
// which lie in this computer's job folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::heron {

// Returns the job number in six digits with leading zeros ("7" gives "000007").
std::string job_six_digits(std::string_view job_text);

// Returns "pelorus_cluster_init_<job>.info", the notes of the set-up (job as typed).
std::string info_file_name(std::string_view job_text);
// Returns "pelorus_cluster_init_<job>.log", written by the initialisation (job as typed).
std::string init_log_name(std::string_view job_text);
// Returns the job text of an initialisation log's name, or nothing for another name.
std::optional<std::string> job_of_init_log(std::string_view file_name);

// Returns the job number that a file's name is of: the number after the first "job_" or
// "init_" (in any case) followed by digits, as in every name of a job's files
// ("pelorus_job_000007_process.log", "Pelorus_job_000007.inp", "pelorus_cluster_init_7.info"
// give 7); nothing for a name of no job.
std::optional<long long> job_of_file_name(std::string_view file_name);

// Returns the cluster data file's name without its last 4 characters + "_assembly.dat".
std::string assembly_file_name(std::string_view cluster_data_file);
// Returns the cluster data file's name without its last 4 characters + "_process.log".
std::string process_log_name(std::string_view cluster_data_file);
// Returns "Pelorus_job_<job in six digits>.sem", the template of the task markers.
std::string job_semaphore_name(std::string_view job_text);
// Returns "Pelorus_job_<job in six digits>.inp", the settings file of the job.
std::string job_settings_name(std::string_view job_text);
// Returns "corvex.mtx" for one component, else "corvex_<suffix>.mtx" for each.
std::vector<std::string> matrix_file_names(int ncomp, const std::vector<std::string>& suffixes);

// Returns true for the name of a matrix file: "corvex.mtx" or "corvex_<suffix>.mtx".
bool is_matrix_file_name(std::string_view name);
// What a matrix file set aside (a batch run that did not complete it) has added to its name.
inline constexpr std::string_view kPartialEnd = ".partial";

// Returns "pelorus pelorus.inp CLUSTER=<job>".
std::string init_command(std::string_view job_text);
// Returns "pelorus_cluster_assemble <path><data file> <first task> <its slot label>", with
// " <count>" when the assembly takes more than one task. The path ends with a separator.
std::string assembly_command(std::string_view path, std::string_view cluster_data_file,
                             int first_task, std::string_view slot_label, int count);

}  // namespace ostrel::heron

// The job that a set-up claims, with what earlier runs in the inversion folder left: a job
// number no file of the folder is named for and whose job folder it can hold, an earlier
// result gone on from or confirmed, the earlier results replaced by a fresh Start, and the
// tasks that earlier runs finished but could not assemble taken over.
#include <algorithm>
#include <cmath>
#include <set>

#include "common/folders.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/file_copy.h"
#include "fileio/file_kind.h"
#include "fileio/input_file.h"
#include "heron/records/assembly_check.h"
#include "heron/records/file_moves.h"
#include "heron/records/init_log.h"
#include "heron/records/kept_tasks.h"
#include "heron/records/outside_logs.h"
#include "heron/records/run_file_names.h"
#include "heron/run/lines.h"
#include "heron/run/steps.h"
#include "heron/setup/cluster_settings_check.h"
#include "heron/setup/internals.h"
#include "heron/setup/matrix_input_check.h"
#include "heron/setup/message.h"

namespace ostrel::heron {

namespace fs = std::filesystem;
using namespace detail;

namespace {

constexpr std::string_view kNoJobFile =
    "The Pelorus cluster Cluster Job File was not generated correctly";
constexpr std::string_view kUseExisting = "Use the existing mtx file?";
constexpr std::string_view kAlreadyDone = "The mtx file has already been generated correctly";
constexpr std::string_view kBadAssembly = "The mtx assembly file is not valid";
constexpr std::string_view kNoJobLeft =
    "Every job ID up to 999999 has been run in this folder before";
constexpr long long kMostJob = 999999;
constexpr std::string_view kDeleteEarlier =
    "The inversion folder holds the results of an earlier cluster run, which a new run "
    "replaces:";
constexpr std::string_view kDeleteQuestion = "Delete them and start a new run?";

// Returns the cluster data file that another job's initialisation log names, empty when none.
// A log that cannot be read is only a hint lost: it is passed over with the reason.
std::string data_file_of_other_log(RunContext& run, const fs::path& log, std::string_view job) {
  try {
    return data_file_of_init_log(read_init_log_lines(log));
  } catch (const FileError& failure) {
    run.trouble("The results of job " + std::string(job) + " are passed over: " + failure.what());
    return {};
  }
}

// Returns the assembly file an earlier run left that this run may go on from: the job's
// own, else the newest of another job: one whose initialisation log names its data file,
// or one named for its job.
fs::path earlier_assembly_file(RunContext& run) {
  const fs::path own = run.inversion() / assembly_file_name(run.state.values.cluster_data_file);
  std::error_code error;
  if (fs::is_regular_file(own, error)) return own;
  constexpr std::string_view kAssemblyEnd = "_assembly.dat";
  fs::path newest;
  fs::file_time_type newest_time{};
  for (const auto& entry : fs::directory_iterator(run.inversion(), error)) {
    const std::string name = entry.path().filename().string();
    fs::path candidate;
    if (const auto job = job_of_init_log(name); job && *job != run.state.settings.job_text) {
      const std::string data_file = data_file_of_other_log(run, entry.path(), *job);
      if (data_file.empty() || data_file.find('/') != std::string::npos) continue;
      candidate = run.inversion() / assembly_file_name(data_file);
    } else if (name.ends_with(kAssemblyEnd) && job_of_file_name(name)) {
      candidate = entry.path();
    } else {
      continue;
    }
    if (!fs::is_regular_file(candidate, error)) continue;
    const auto time = fs::last_write_time(candidate, error);
    if (newest.empty() || time > newest_time) {
      newest = candidate;
      newest_time = time;
    }
  }
  return newest;
}

// Returns the matrix files of the run as they are in the inversion folder: under their own
// names, or all set aside by a batch run ("<name>.partial"); empty when not all are there.
std::vector<fs::path> earlier_matrix_files(RunContext& run) {
  const auto& values = run.state.values;
  std::vector<fs::path> own;
  std::vector<fs::path> aside;
  std::error_code error;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    const fs::path file = run.inversion() / name;
    if (fs::exists(file, error)) own.push_back(file);
    if (fs::exists(file.string() + std::string(kPartialEnd), error)) {
      aside.push_back(file.string() + std::string(kPartialEnd));
    }
  }
  const size_t count = matrix_file_names(values.ncomp, values.data_suffix).size();
  if (own.size() == count) return own;
  if (aside.size() == count) return aside;
  return {};
}

int most_tasks_over(const RunValues& values);

// Returns why an earlier result may not be gone on from, empty when it may: its assembly
// lines record tasks 1 to the last one added once each, in order from the first datum,
// and the matrix files agree with the last line. A matrix file longer than its record
// holds the part of an assembly that never recorded it, which is cut off.
std::string earlier_result_fault(RunContext& run, const std::vector<fs::path>& matrices) {
  const auto& values = run.state.values;
  const int last = run.assembly_lines.lines_read;
  if (last < 1) return "it records no task";
  std::string fault = assembly_chain_fault(run.assembly_lines, last, values.ndata, values.ncomp);
  if (!fault.empty()) return fault;
  // The files are judged under the names they were found with: they are taken back under
  // their own only as the run starts, so that a set-up that ends leaves them as they were.
  std::string cut;
  fault = matrix_size_fault(matrices, recorded_matrix_sizes(run.assembly_lines, last, values.ncomp),
                            last, true, &cut);
  if (!cut.empty()) {
    const std::string line = "The part an assembly added without recording it is taken off: " + cut;
    run.info(line);
    run.services.view.append_run_log("\r" + line);
    if (run.batch()) print_batch_line(line);
  }
  return fault;
}

// Removes what a set-up that has nothing to compute made: the job folders (as after a Test),
// its notes, the initialisation's log and the data file that the initialisation wrote for
// the job. Only files named for this job go: none was there when the set-up took it.
void remove_setup_files(RunContext& run) {
  cluster_cleanup(run);
  run.close_info_file();
  run.info_path.clear();
  if (!run.folder_not_held().empty()) return;
  const auto& settings = run.state.settings;
  const long long job = std::llround(parse_number(settings.job_text).value_or(0));
  std::error_code error;
  for (const std::string& name :
       {info_file_name(settings.job_text), init_log_name(settings.job_text),
        run.state.values.cluster_data_file}) {
    if (job_of_file_name(name) != job || name.find('/') != std::string::npos) continue;
    const fs::path file = run.inversion() / name;
    if (fs::is_regular_file(fs::symlink_status(file, error))) fs::remove(file, error);
  }
}

}  // namespace

namespace detail {

// Decides whether the run goes on from an earlier, partly assembled result, or confirms an
// earlier complete one; either only when the result agrees with its assembly file.
void choose_resume(RunContext& run) {
  auto& values = run.state.values;
  const fs::path data_file = run.inversion() / values.cluster_data_file;
  std::error_code error;
  if (values.cluster_data_file.empty() || !fs::is_regular_file(data_file, error)) {
    run.info("The ClusterJobFile file does not exist: " + data_file.string());
    throw SetupMessage(std::string(kNoJobFile));
  }
  run.info("The ClusterJobFile file is: " + data_file.string());
  const std::vector<fs::path> matrices = earlier_matrix_files(run);
  stage(run, 20, "Check if the existing mtx should be used");
  if (run.setup.index != 1) return;
  run.setup.inputs = gather_matrix_inputs(run.inversion(), values.cluster_data_file);
  if (matrices.empty()) return;
  const fs::path source = earlier_assembly_file(run);
  if (!earlier_matrix_of_these_inputs(run, matrices, source) || source.empty()) return;
  run.setup.offered_source = source;
  if (run.ask(kUseExisting, Answer::yes, Answer::yes) != Answer::yes) return;
  std::string fault;
  if (auto read =
          read_assembly_file(source, most_tasks_over(values), values.ncomp, run.assembly_lines);
      !read) {
    fault = read.failure().what();
    run.note(std::string(kAssemblyLoadFailed) + fault);
  } else {
    run.name_lines_beyond_run(
        source, *read,
        "the " + integer_text(most_tasks_over(values)) + " tasks a run over these data can have");
    run.assembly_lines = std::move(*read);
    fault = earlier_result_fault(run, matrices);
  }
  if (!fault.empty()) {
    // The set-up goes on as a fresh run: nothing has failed.
    run.assembly_lines.clear();
    const std::string cause = source.filename().string() + ": " + fault;
    run.note(run.batch() ? std::string(kBadAssembly) + " (" + cause + "): the run starts anew"
                         : std::string(kBadAssembly) + "\r\n" + cause);
    return;
  }
  const int last = run.assembly_lines.lines_read;
  const AssemblyLine& line = run.assembly_lines.lines[last];
  values.last_assembled_task = last;
  values.last_assembled_datum = line.last_datum;
  if (line.last_datum >= values.ndata) {
    // The earlier run completed the matrix, and it agrees with its record: this run
    // confirms it.
    run.state.progress.confirmed_complete = true;
    take_over_kept_tasks(run, false);
    remove_setup_files(run);
    throw SetupMessage(std::string(kAlreadyDone));
  }
  run.setup.resumed = true;
  run.setup.resume_matrices = matrices;
  run.state.progress.unfinished_matrix = true;
  const fs::path own = run.inversion() / assembly_file_name(values.cluster_data_file);
  if (source != own) run.setup.resume_source = source;
  if (run.batch()) {
    run.note("The run goes on from the existing mtx file: tasks 1 to " + integer_text(last) +
             " (data 1 to " + integer_text(line.last_datum) + " of " + integer_text(values.ndata) +
             ") are assembled");
  }
}

// Puts the matrix files that a resumed run goes on from back under their own names, all or
// none; throws Failure naming the file and the cause when they cannot be.
void take_matrix_back(RunContext& run) {
  std::vector<FileMove> moves;
  for (const auto& file : run.setup.resume_matrices) {
    const std::string name = file.string();
    if (name.ends_with(kPartialEnd)) {
      moves.push_back({file, name.substr(0, name.size() - kPartialEnd.size())});
    }
  }
  if (const std::string stopped = move_together(moves, run.services.rename_file);
      !stopped.empty()) {
    throw Failure("the mtx files set aside cannot be taken back under their names: " + stopped);
  }
}

}  // namespace detail

namespace {

// Returns the matrix files (also those a batch run set aside) and the assembly file that an
// earlier run left in the inversion folder.
std::vector<fs::path> earlier_results(RunContext& run) {
  std::vector<fs::path> found;
  std::error_code error;
  const auto& values = run.state.values;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    for (const std::string& file : {name, name + std::string(kPartialEnd)}) {
      if (fs::exists(run.inversion() / file, error)) found.push_back(run.inversion() / file);
    }
  }
  const fs::path assembly = run.inversion() / assembly_file_name(values.cluster_data_file);
  if (fs::exists(assembly, error)) found.push_back(assembly);
  // The assembly file of another job that was offered: it tells of the matrix it replaces.
  const fs::path& offered = run.setup.offered_source;
  if (!offered.empty() && offered != assembly && fs::exists(offered, error)) {
    found.push_back(offered);
  }
  return found;
}

}  // namespace

namespace detail {

// Asks before a fresh Start deletes the results an earlier run left; returns false when
// they are to be kept. A batch run computes the matrix anew, as a fresh Start does: the
// inversion that its batch file runs next must never take an earlier matrix that this run
// did not confirm.
bool may_replace_earlier_results(RunContext& run) {
  const std::vector<fs::path> found = earlier_results(run);
  if (found.empty()) return true;
  if (run.batch()) {
    std::string files;
    for (const auto& file : found) files += (files.empty() ? "" : ", ") + file.filename().string();
    run.note("The results of an earlier cluster run are replaced: " + files);
    return true;
  }
  std::string question(kDeleteEarlier);
  for (const auto& file : found) question += "\r\n" + file.filename().string();
  question += "\r\n" + std::string(kDeleteQuestion);
  return run.ask(question, Answer::no, Answer::yes) == Answer::yes;
}

void delete_earlier_results(RunContext& run) {
  const auto& values = run.state.values;
  std::error_code error;
  int k = 0;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    ++k;
    for (const std::string& file_name : {name, name + std::string(kPartialEnd)}) {
      const fs::path file = run.inversion() / file_name;
      if (fs::exists(file, error)) {
        run.info("Kill MTXfile " + integer_text(k) + ": " + file.string());
        fs::remove(file);
      }
    }
  }
  for (const fs::path& assembly :
       {run.inversion() / assembly_file_name(values.cluster_data_file), run.setup.offered_source}) {
    if (!assembly.empty() && fs::exists(assembly, error)) {
      run.info("Kill assembly file: " + assembly.string());
      fs::remove(assembly);
    }
  }
  const std::string n = integer_text(values.ncomp + 1);
  const fs::path gtg = run.inversion() / "gtg.dat";
  if (fs::exists(gtg, error)) {
    run.info("Kill gtg file " + n + ": " + gtg.string());
    fs::remove(gtg);
  }
  const fs::path layer = run.inversion() / "layer_response.dat";
  if (fs::exists(layer, error)) {
    run.info("Kill layer response file " + n + ": " + layer.string());
    fs::remove(layer);
  }
}

}  // namespace detail

namespace {

// Moves the files of a kept task from an earlier job's folder into this job's, renamed for
// this job. Returns false when one could not be moved.
bool move_task_files(const fs::path& from, const std::string& from_prefix, const fs::path& to,
                     const std::string& to_prefix) {
  std::error_code error;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(from, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(from_prefix) && entry.is_regular_file(error))
      files.push_back(entry.path());
  }
  if (error) return false;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    fs::rename(file, to / (to_prefix + name.substr(from_prefix.size())), error);
    if (error) return false;
  }
  return true;
}

// Sets a list of kept tasks aside whose record names other inputs than the set-up's
// (`difference` says which), or that has no record: its tasks are never taken over, and
// never lost. Their job folder stays as the list names it, so that the list serves again
// under its own name.
void set_kept_list_aside(RunContext& run, const fs::path& list, const KeptTasks& kept,
                         const fs::path& folder, const std::string& difference) {
  const std::string name = list.filename().string();
  const auto ending_of = kept.inputs ? other_input_ending : unchecked_input_ending;
  const std::string ending = ending_of(free_ending_number(run.inversion(), {name}, ending_of));
  std::string line = "The kept tasks of job " + kept.job_text + " (" + name + ") ";
  line += kept.inputs ? "were made from other input (" + difference + ")"
                      : "have no record of the input they were made from: their input cannot "
                        "be checked";
  const std::string stopped =
      move_together({{list, run.own_file(name + ending)}}, run.services.rename_file);
  if (!stopped.empty()) {
    run.trouble(line + ", and they are not taken over; the list stays as it is: " + stopped);
    return;
  }
  run.trouble(line + ", and they are not taken over: the list is set aside with the ending " +
              ending + ", their job folder " + folder.string() + " stays as it is");
}

// Returns the most tasks that any run over the data of this one can have (each task
// covers at least one datum): the bound of what its lists and assembly files hold.
int most_tasks_over(const RunValues& values) {
  return static_cast<int>(std::clamp<long long>(values.ndata, 1, kMostTasks));
}

}  // namespace

namespace detail {

// Takes over the tasks that earlier runs in this folder finished but could not assemble
// (`take`; otherwise they are not needed: the matrix is complete): a task of the same
// number and range, whose list records the inputs of this Start, is taken as finished with
// the files of its earlier run, instead of being computed again. A list that records other
// inputs, or none, is set aside with its job folder as it is.
//
// A job folder is removed only for the run that owns it. A list counts only when its data
// file is one of this inversion folder's; its job folder is used only when it is the
// folder of its job beside this run's and no running cluster run holds it (it is held for
// the while), and it goes with its list only when its tasks are taken over, or when the
// copy of the data file in it shows that it is the folder of a run of this inversion folder
// that has ended. Every list left as it is is named with the reason.
void take_over_kept_tasks(RunContext& run, bool take) {
  auto& state = run.state;
  std::error_code error;
  std::vector<fs::path> records;
  for (const auto& entry : fs::directory_iterator(run.inversion(), error)) {
    if (job_of_kept_tasks(entry.path().filename().string())) records.push_back(entry.path());
  }
  std::sort(records.begin(), records.end());
  const fs::path own_data = run.inversion() / state.values.cluster_data_file;
  const std::string job_six = job_six_digits(state.settings.job_text);
  fs::path own = run.local_job();
  if (own.filename().empty()) own = own.parent_path();
  for (const auto& record : records) {
    // Nothing is touched in a folder that this run no longer holds.
    if (!run.folder_not_held().empty()) return;
    const std::string list = record.filename().string();
    const auto kept = read_kept_tasks(record, most_tasks_over(state.values));
    if (!kept) {
      run.trouble("The list of kept tasks " + list + " is left as it is: " + kept.failure().what());
      continue;
    }
    if (kept->job_text == job_six) continue;
    const std::string what =
        "The kept tasks of job " + kept->job_text + " (" + list + ") are left as they are: ";
    const fs::path data = run.inversion() / kept->data_file;
    if (kept->data_file.empty() || kept->data_file.find('/') != std::string::npos ||
        !fs::is_regular_file(fs::symlink_status(data, error))) {
      run.trouble(what + "their data file " + kept->data_file + " is not in this inversion folder");
      continue;
    }
    // Only the job folder of the list's own job, beside this job's, is used and removed; a
    // link is never followed.
    fs::path folder = kept->job_folder;
    if (folder.filename().empty()) folder = folder.parent_path();
    const std::string name = folder.filename().string();
    const auto folder_status = fs::symlink_status(folder, error);
    const bool beside = folder.parent_path() == own.parent_path() && name.starts_with("Job_") &&
                        parse_number(name.substr(4)) &&
                        job_six_digits(name.substr(4)) == kept->job_text;
    if (beside && !fs::exists(folder_status)) {
      fs::remove(record, error);  // its job folder has gone: the list holds nothing
      continue;
    }
    if (!beside || !fs::is_directory(folder_status)) {
      run.trouble(what + "their job folder " + folder.string() + " is not the folder Job_" +
                  kept->job_text + " beside this run's job folder");
      continue;
    }
    FolderHold hold;
    try {
      hold = FolderHold::try_take(folder);
    } catch (const FileError& failure) {
      run.trouble(what + failure.what());
      continue;
    }
    if (!hold.held()) {
      run.trouble(what + "their job folder " + folder.string() +
                  " is in use by a running cluster run");
      continue;
    }
    // Tasks are taken over only by their own record of the input they were made from,
    // whatever became of the matrix they were made for.
    const std::string difference =
        kept->inputs ? inputs_difference(*kept->inputs, run.setup.inputs) : std::string();
    if (!kept->inputs || !difference.empty()) {
      set_kept_list_aside(run, record, *kept, folder, difference);
      continue;
    }
    const bool same_data = take && same_content(data, own_data);
    int taken = 0;
    for (const auto& task : kept->tasks) {
      if (!same_data || task.task < 1 || task.task > static_cast<int>(state.tasks.size())) {
        continue;
      }
      auto& mine = state.tasks[task.task - 1];
      const std::string from = task_file_prefix(kept->job_text, task.task);
      if (mine.state != TaskState::pending || mine.first_datum != task.first_datum ||
          mine.last_datum != task.last_datum || !fs::exists(folder / (from + ".log"), error) ||
          fs::exists(folder / (from + ".sem"), error)) {
        continue;
      }
      const std::string to = task_name(state.settings.job_text, task.task);
      if (!move_task_files(folder, from, run.local_job(), to)) continue;
      mine.state = TaskState::completed;
      mine.task_name = to;
      mine.slot = 0;
      mine.slot_label = task.slot_label;
      ++state.progress.done_count;
      ++taken;
    }
    if (take && !kept->tasks.empty() && same_data) {
      const std::string line = "Job " + kept->job_text + " finished " + integer_text(taken) +
                               " of the tasks of this run: they are taken over";
      run.services.view.append_run_log("\r" + line);
      run.log_event(line);
    }
    // The run that made the folder copied its data file into it: a copy of this folder's
    // data file shows that it was a run of this inversion folder.
    if (taken == 0 && !same_content(folder / kept->data_file, data)) {
      const std::string unused = !take       ? "the matrix is complete without them"
                                 : same_data ? "none of them is a task of this run"
                                             : "their data file differs from this run's";
      run.trouble(what + unused + ", and their job folder " + folder.string() +
                  " holds no copy of it to show that it is this inversion folder's");
      continue;
    }
    fs::remove_all(folder, error);
    fs::remove(record, error);
  }
}

}  // namespace detail

namespace {

// Returns the job numbers that plain files in the inversion folder are named for: the jobs
// run there before, whatever of their files is left (notes, logs, the job's input, an
// assembly file, a list of kept tasks). Anything else in a file's place (a link, a folder, a
// pipe) is no run's file: a run refuses to write it.
std::set<long long> jobs_named_in(const fs::path& folder) {
  std::set<long long> jobs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const auto job = job_of_file_name(entry.path().filename().string());
    if (job && entry.is_regular_file(error) && !entry.is_symlink(error)) jobs.insert(*job);
  }
  return jobs;
}

}  // namespace

namespace detail {

// Takes for the set-up the first job number from the one in the box that no file in this
// folder is named for and whose job folder it can claim (made and held in one step that no
// other run passes too, that of another inversion folder under the same work folder
// included), so that a run never writes over an earlier run's notes and logs, nor shares
// its job folder with tasks of another run. Returns false when the settings check failed
// (its message has been shown).
bool take_unused_job(RunContext& run, const SettingsBoxes& boxes) {
  auto& settings = run.state.settings;
  const std::string first = job_six_digits(settings.job_text);
  const std::set<long long> named = jobs_named_in(run.inversion());
  bool folder_taken = false;  // the first number passed over for its job folder
  for (bool first_number = true;; first_number = false) {
    const long long job = std::llround(parse_number(settings.job_text).value_or(0));
    if (named.count(job) == 0) {
      // The record names the job before its folder is made, so that the folder of a
      // controller killed between the two is known.
      run.write_record();
      if (run.claim_job_folder()) break;
      folder_taken = folder_taken || first_number;
    }
    if (job + 1 > kMostJob) throw SetupMessage(std::string(kNoJobLeft));
    boxes.job_id.set_text(format_number(static_cast<double>(job + 1), "000000"));
    if (check_cluster_settings(boxes, run.services.computer_name, run.state, run.prompt()) != 0) {
      end_setup(run);
      return false;
    }
  }
  const std::string now = job_six_digits(settings.job_text);
  if (now != first) {
    const std::string why =
        folder_taken ? "The job folder of job " + first + " is another run's or was left by one"
                     : "Job " + first + " has been run in this folder before";
    run.setup.job_note = why + ": this run is job " + now;
  }
  return true;
}

}  // namespace detail

}  // namespace ostrel::heron

// What a run killed before its end leaves (a controller killed outright, or ended at once by
// a stop signal): its run record in the inversion folder, which the next run writes over,
// and its job folder on this computer, which no later run would use again, since each
// takes a job number of its own. The next set-up in the folder removes that job folder, but
// only when nothing in it can be of use and nothing shows that it is another run's:
// - the record is of this computer, and its job kept no finished tasks (a list of them
//   is taken over, with its folder, as the Start reads it);
// - the folder is the job's "Job_<job>" beside this run's job folder, a folder and no link,
//   and no running run holds it;
// - it holds nothing but what a set-up puts there before its tasks run: the copy of a file
//   of the inversion folder (the cluster data file) and the server test's listing.
// Anything else in it (a task's files, a file of another inversion folder) leaves it as it
// is.
#include <system_error>

#include "common/text_helpers.h"
#include "fileio/folder_hold.h"
#include "fileio/input_file.h"
#include "heron/records/kept_tasks.h"
#include "heron/records/run_file_names.h"
#include "heron/records/run_record.h"
#include "heron/run/steps.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

// The name of the listing the server test leaves in a job folder while it runs.
constexpr std::string_view kListingName = "dir.lst";

// Returns true when every entry of the job folder is a plain file that a set-up puts there
// before its tasks run.
bool holds_only_setup_files(const fs::path& folder, const fs::path& inversion) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const fs::path name = entry.path().filename();
    if (!fs::is_regular_file(fs::symlink_status(entry.path(), error))) return false;
    if (name == kListingName) continue;
    if (!fs::is_regular_file(fs::symlink_status(inversion / name, error)) ||
        !same_content(entry.path(), inversion / name)) {
      return false;
    }
  }
  return !error;
}

}  // namespace

void clear_killed_run(RunContext& run) {
  const fs::path inversion = run.inversion();
  const auto left = read_run_record(inversion / kRunRecordName);
  if (!left || left->job_text.empty() ||
      !equal_case_blind(left->computer, run.services.computer_name)) {
    return;
  }
  std::error_code error;
  if (fs::exists(fs::symlink_status(inversion / kept_tasks_name(left->job_text), error))) return;
  fs::path own = run.local_job();
  if (own.filename().empty()) own = own.parent_path();
  const fs::path folder = own.parent_path() / ("Job_" + job_six_digits(left->job_text));
  if (!fs::is_directory(fs::symlink_status(folder, error))) return;
  FolderHold hold;
  try {
    hold = FolderHold::try_take(folder);
  } catch (const std::exception&) {
    return;
  }
  if (!hold.held() || !holds_only_setup_files(folder, inversion)) return;
  fs::remove_all(folder, error);
  if (error) return;
  run.trouble("The job folder " + folder.string() + " that job " + left->job_text +
              " left when its controller was ended (started " + left->started +
              ") is removed: it held nothing of its work");
}

}  // namespace ostrel::heron

// One cluster run at a time uses an inversion folder. The run holds the folder (a lock on
// the folder itself, fileio/folder_hold.h) from its set-up to its end; the programs it
// starts there (the initialisation and the assembly) keep the hold until they end, so
// that a killed controller's assembly program still holds the folder. Beside the hold the
// run keeps a record, "Pelorus_cluster_run.lst" (CR LF lines), so that a run refused the
// folder can say which run holds it:
//   Cluster run of job 000007
//   Controller: <computer> process <id>      (process 0 once the run has ended)
//   Started: 15-Dec-2026 06:00:00
//   Assembly program: process <id>        (while one runs)
// A record whose folder is not held is what a run that ended without removing it left,
// and means nothing. The record is the run's own file: it is replaced whole, never written
// through a link, and read only up to the few lines it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "failure/failure.h"
#include "fileio/folder_hold.h"

namespace ostrel::heron {

inline constexpr std::string_view kRunRecordName = "Pelorus_cluster_run.lst";
// The most bytes a record holds: four short lines.
inline constexpr std::uint64_t kMostRunRecordBytes = 4096;

struct RunRecord {
  std::string job_text;  // six digits
  std::string computer;
  long long controller = 0;  // process id of the controller
  std::string started;       // date and time
  long long assembly = 0;    // process id of the assembly program while one runs; 0: none
};

// Writes the record whole, or throws FileError and leaves the older one (also when a link,
// a pipe, a device or a folder stands in its place).
void write_run_record(const std::filesystem::path& file, const RunRecord& record);
// Reads a record, or says why there is none (missing, not a plain file, larger than a
// record, not a record).
Result<RunRecord> read_run_record(const std::filesystem::path& file);

// Returns the message of a run refused an inversion folder that another run holds, from
// that run's record (none when unknown) and the process that the system says took the hold
// (FolderHold::holder; one other than this process: a record that does not name it is not
// about it). `runs` says whether a process of this computer (`computer`) still runs.
std::string folder_held_message(const std::optional<RunRecord>& holder,
                                const FolderHold::Holder& process, std::string_view computer,
                                const std::function<bool(long long)>& runs);

}  // namespace ostrel::heron

// The records of a cluster run: the settings that the check derives, the servers and their
// task slots, the tasks of a run and the run's flags and times. Every check and set-up
// rebuilds them from the window's controls; they live until the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "heron/servers/slot_standing.h"
#include "heron/servers/slot_use.h"

namespace ostrel::heron {

struct ClusterRunSettings {
  int max_tasks = 100;            // wanted number of tasks, at least 1
  int task_target = 100;          // working copy of max_tasks for the task split
  std::string work_drive;         // "C"
  std::string work_folder;        // as typed, trimmed: "\temp\inv_temp"
  std::string job_folder;         // "temp\inv_temp\Job_000001" (no drive, no leading "\")
  std::string job_text;           // the Job ID box, trimmed
  bool use_rpc = true;            // tasks start through the task server
  std::string network_share;      // "\\files\work" or empty
  std::string computer_name;      // this computer
  std::string local_work_path;    // "C:\temp\inv_temp\Job_000001\"
  std::string network_work_path;  // how other computers reach local_work_path
  std::string inversion_folder;   // native, with a trailing separator; set by the set-up
  int local_first_slot = 0;       // first slot of the server that is this computer; 0: none
};

// One server of the list (servers are numbered from 1 in list order).
struct ServerEntry {
  std::string name;
  int slot_count = 1;
  int threads = 0;  // 0: no thread count passed to the tasks
  int first_slot = 0;
  bool is_local = false;
  std::string server_work_path;
  std::string server_job_path;
  std::string failure;  // why the server failed its test; empty when it passed
  // Its task server answers whether a task runs and ends one; false once it has answered
  // such a request "Error" (an older task server): its tasks are judged by their files.
  bool tells_task_state = true;
};

// One task slot (numbered from 1; the slots of a server follow one another): what it is,
// what it has done over the run, whether it takes tasks (its standing:
// heron/servers/slot_standing.h) and its present use (heron/servers/slot_use.h). Each is moved only
// by its own moves, or given a fresh value at the set-up.
struct TaskServerSlot {
  std::string server_name;
  int server_index = 0;  // from 1
  int slot_number = 0;   // from 0 within its server
  int threads = 0;
  int tasks_started = 0;
  int data_points_done = 0;
  std::string work_path;
  double last_run_ms = 0;
  double clock_ms = 0;
  double overhead_ms = 0;
  int tasks_completed = 0;
  float points_per_minute = 0;
  SlotStanding standing;
  SlotUse use;

  // Returns the slot's label, "<server_name>/<slot_number>".
  std::string label() const;
};

enum class TaskState : std::int32_t {
  pending = 0,
  running = 1,
  completed = 2,
  assembling = 3,
  assembled = 4
};

struct ClusterTask {
  std::string task_name;
  int first_datum = 0;
  int last_datum = 0;
  int assemble_more = 0;
  TaskState state = TaskState::pending;
  double matrix_size[7] = {};  // MB per data component 1..6; entry 0 unused
  double assembly_start = 0;
  int slot = 0;
  std::string slot_label;
  int failures = 0;          // runs of the task that failed
  std::string last_failure;  // why the last one failed
  int rejected_parts = 0;    // times an assembly could not take its part
  // It has finished, but Heron lacked the open files or the memory to read its log: it is
  // taken on a later tick, and kept as finished if the run ends first.
  bool log_unread = false;
};

// The values that the set-up reads from the initialisation log and the task split.
struct RunValues {
  int ndata = 0;
  int nx = 0, ny = 0, nz = 0;
  int ncomp = 0;
  std::vector<std::string> data_suffix;  // one per component
  std::string cluster_data_file;
  double mb_per_datum = 0;
  int data_step = 0;
  int task_count = 0;
  int last_assembled_task = 0;
  int last_assembled_datum = 0;
};

// Run flags: batch is 1 for a run started from the command line. Where the run is, is its
// progress's phase (RunPhase).
struct RunFlags {
  int batch = 0;
  std::int64_t run_start = 0;  // seconds since the epoch
  double elapsed_seconds = 0;
};

// Where a run is: idle, being set up, running, paused (no task starts; finished tasks are
// still taken and assembled) or stopping (the finished tasks are assembled, then the run
// ends).
enum class RunPhase { idle, setting_up, running, paused, stopping };

// The counters and times of a run as it goes. Times are on the run's steady clock. A set-up
// starts them anew, and so does the run it prepared, but for what the set-up leaves to the
// run's end (begin_run).
struct RunProgress {
  RunPhase phase = RunPhase::idle;
  int running_count = 0;            // tasks running or being started on servers
  int done_count = 0;               // tasks finished on servers in this run
  float slowest_speed = 0;          // the smallest speed above 0 of the slots
  int completed_slot_count = 0;     // slots that have completed a task
  double slowest_ms_per_point = 0;  // the slowest task completed so far, per point; 0: none
  double start_ms = 0;              // the run's start
  double paused_ms = 0;             // time spent paused before the pause under way
  double pause_started_ms = -1;     // the start of the pause under way; -1: none
  bool end_now = false;             // a stop that does not wait for the assembly
  double end_now_ms = -1;           // when that stop was asked for
  bool close_when_ended = false;    // the window closes when the run has ended
  bool failed = false;              // a batch run met a message: it ends with a failure
  std::string failure;              // why a run ends before it is complete
  bool confirmed_complete = false;  // the set-up found the matrix already complete
  bool held_folder = false;         // the set-up took the inversion folder
  bool matrix_rejected = false;     // the matrix does not agree with its assembly file
  // The matrix under its own name is known to be incomplete: the run makes it, or goes on
  // from it. A batch run that ends before it is complete sets only such a matrix aside.
  bool unfinished_matrix = false;
  // Since when Heron has lacked a resource of its own (open files, memory) for the work on a
  // task, without a success since; -1: it lacks none.
  double shortage_since_ms = -1;
  std::string shortage;  // what failed last for that lack

  // A set-up begins: nothing of an earlier set-up or run is kept.
  void begin_setup() {
    *this = RunProgress{};
    phase = RunPhase::setting_up;
  }
  // The run that the set-up prepared begins at `now_ms`. Kept from the set-up is what the
  // run's end reads of it: that the window is to close, that a batch set-up met a message,
  // that the set-up took the inversion folder, that the matrix under its name is unfinished.
  void begin_run(double now_ms) {
    RunProgress run;
    run.close_when_ended = close_when_ended;
    run.failed = failed;
    run.held_folder = held_folder;
    run.unfinished_matrix = unfinished_matrix;
    run.phase = RunPhase::running;
    run.start_ms = now_ms;
    *this = std::move(run);
  }
};

// One assembly: the tasks its program takes, whether that program still runs, how it
// ended, when it last showed progress, and the sizes of the files it adds to before it
// started (-1: no such file), so that a failed assembly can be undone. Each assembly starts
// from a fresh value.
struct Assembly {
  int first = 0;
  int count = 0;
  bool program_running = false;
  long long process_id = 0;
  bool ended = false;
  int exit_status = 0;
  std::string error_line;
  std::string error_tail;  // the last bytes of its standard error
  double ended_ms = -1;
  double progress_ms = 0;
  std::vector<long long> matrix_sizes;
  long long assembly_file_size = -1;
  std::string failure;    // why the assembly failed; it is undone once its program has ended
  int bad_task = 0;       // a task whose part it could not take: its output is not kept
  bool checked = false;   // its matrix files were checked against its record once it ended
  bool lingered = false;  // it did not end after its last task and was ended
  bool stop_asked = false;
};

// Where the run's assembly stands: the tasks assembled so far, the estimates they allow,
// and the assembly under way or the last one.
struct AssemblyState {
  bool assembly_running = false;  // the assembly under way is taking its tasks
  int last_assembled = 0;
  double estimated_duration = 0;
  std::int64_t expected_finish = 0;
  bool broken = false;  // an assembly failed: no further one starts in this run
  Assembly current;
};

// Everything Heron keeps beside its window's controls.
struct ControllerState {
  ClusterRunSettings settings;
  std::vector<ServerEntry> servers;        // server i at index i - 1
  std::vector<TaskServerSlot> task_slots;  // slot s at index s - 1
  RunValues values;
  std::vector<ClusterTask> tasks;  // task t at index t - 1
  RunFlags flags;
  AssemblyState assembly;
  RunProgress progress;
  int pipe_control_count = 0;  // 0: only pipe-call control 0 exists
};

// Returns true when every task of the run is assembled.
bool run_complete(const ControllerState& state);

// Returns the first slot of the server (1-based index), or nothing when it has no slot.
std::optional<int> first_slot_of_server(const ControllerState& state, int server_index);

}  // namespace ostrel::heron

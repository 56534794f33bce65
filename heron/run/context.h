// Everything a cluster run works on: the records of the run (ControllerState), the services
// it is given (clock, starter, view, prompt, path mapper), the files it keeps open, the
// outside work it waits for and the progress of its set-up. The steps of the set-up and of
// the tick are functions of it (steps.h).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/prompt.h"
#include "fileio/file_error.h"
#include "fileio/folder_hold.h"
#include "fileio/run_files.h"
#include "heron/records/assembly_file.h"
#include "heron/records/file_moves.h"
#include "heron/records/log_file.h"
#include "heron/records/matrix_inputs.h"
#include "heron/records/run_record.h"
#include "heron/run/clock.h"
#include "heron/run/cluster_records.h"
#include "heron/run/decisions.h"
#include "heron/run/view.h"
#include "heron/servers/path_mapper.h"
#include "heron/servers/run_starter.h"
#include "platform/process/process.h"

namespace ostrel::heron {

struct RunServices {
  RunClock& clock;
  RunStarter& starter;
  RunView& view;
  Prompt& prompt;
  const PathMapper& mapper;
  std::string computer_name;
  RunWaits waits{};
  // Why the stored waits were refused (heron/records/stored_settings.h): each set-up ends with it.
  std::string waits_fault{};
  // The rename of the set-asides (results of other input, a matrix taken back under its
  // name); a test may make it fail.
  FileRename rename_file = run_record::set_aside;
};

// Outside work handed to the starter whose outcome the run waits for.
struct AwaitedWork {
  enum class Kind {
    init,
    open_pipe,
    pipe_count,
    listing,
    task_start,
    task_state,     // whether a task still runs
    task_stop,      // the end of a task
    probe_open,     // a slot taken out is tried again: its pipe, ...
    probe_count,    // ... its server's pipe count, ...
    probe_program,  // ... or a program started on its computer
    assembly_start,
    assembly_end,
    assembly_stop
  };
  AwaitedWork(Kind work_kind = Kind::init, int work_slot = 0, int work_server = 0,
              int work_task = 0)
      : kind(work_kind), slot(work_slot), server(work_server), task(work_task) {}
  Kind kind = Kind::init;
  int slot = 0;         // the slot of a pipe or a task start
  int server = 0;       // the server under test
  int task = 0;         // the task being started, or the first of an assembly
  std::string command;  // the assembly's command line
};

// The set-up's place between ticks: it waits for the initialisation, for the pipes to
// open and for each server's test in turn.
struct SetupProgress {
  enum class Step { none, init, opening_pipes, testing_servers };
  Step step = Step::none;
  int index = 1;  // 0: "Test Cluster Setup"; 1: "Start Cluster Run"
  int stage = 0;
  std::string action;
  std::string server_list;  // the server list box, trimmed, as the check read it
  std::string job_note;     // says that the set-up took a later job number
  bool resumed = false;
  std::filesystem::path resume_source;   // an assembly file of another job to go on from
  std::filesystem::path offered_source;  // the earlier assembly file a resume was offered
  // The matrix files a resumed run goes on from, under the names they were found with: they
  // are taken back under their own names only as the run starts.
  std::vector<std::filesystem::path> resume_matrices;
  MatrixInputs inputs;                   // what a Start's matrix is made from
  std::vector<std::string> input_notes;  // what was said of an earlier matrix's inputs
  int opened = 0;                        // slots whose pipe opened
  std::vector<int> open_tries;           // per slot (index s - 1)
  std::vector<int> open_codes;           // per slot: the last failure's system error
  std::vector<double> retry_at_ms;       // per slot: when the next try is due; -1: none
  int opening = 0;                       // pipe opens under way
  int server = 0;                        // the server under test (from 1)
  double look_from_ms = -1;              // the listing is looked for from then on ...
  double look_until_ms = -1;             // ... until then; -1: not looking
};

class RunContext {
 public:
  RunContext(ControllerState& state, RunServices services);
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  ControllerState& state;
  RunServices services;
  LogFile process_log;
  LogFile info_file;
  std::filesystem::path info_path;  // empty when the run keeps no info file
  AssemblyTable assembly_lines;
  std::unordered_map<Ticket, AwaitedWork> awaited;
  SetupProgress setup;
  std::string end_note;        // what the end of a run kept, for the message of a failed run
  bool end_note_told = false;  // a batch run's standard error has the end note
  // Heron is ending by a stop signal: no message box may hold that end, so notes go to
  // the standard error and the process log, as a batch run's do.
  bool ending_at_signal = false;
  // The inversion folder, held from the set-up to the end of the run, and the record of
  // the run beside it (heron/records/run_record.h).
  FolderHold folder_hold;
  RunRecord record;
  // A set-up was abandoned while its initialisation ran: that program goes on, holding the
  // folder, so the record stays for the next Start to name the job it belongs to.
  bool init_outlives_run = false;
  // This computer's job folder, held from its making to the end of the run: no other run
  // (of another inversion folder under the same work folder) takes its tasks or removes it,
  // nor takes its job number.
  FolderHold job_hold;
  // The finished tasks that the record of kept tasks lists (nothing: none written).
  std::optional<std::vector<int>> recorded_tasks;

  // Returns the steady time with the pauses of the run left out: every run time (elapsed,
  // task times, the hung-task test) is measured on it.
  double active_ms() const;
  // Returns the wall time.
  std::time_t wall_time() const { return services.clock.wall_time(); }
  // Returns the time paused so far, in milliseconds.
  double paused_ms() const;

  // Returns the native form of a Windows path of the settings; throws the failure that says
  // it cannot be reached when it has none.
  std::filesystem::path native(std::string_view windows_path) const;
  std::filesystem::path inversion() const;
  std::filesystem::path local_job() const;
  // Returns the job folder as a command line carries it for a server: this computer's own
  // or the network one, in native form with a trailing separator.
  std::string command_path(bool local) const;

  // Takes the inversion folder for this run. Returns false, with the message that names the
  // run (or the process) that holds it, when another one does.
  bool take_folder();
  // Returns the path of a file of the run's own (a record, a list, a log) in the inversion
  // folder it holds. Throws FileError("write", path, ...) saying what became of the folder
  // when the folder under its name is no longer the one held (moved, removed, or replaced by
  // a link or another folder): the run writes nothing into a folder it does not hold.
  std::filesystem::path own_file(std::string_view name) const;
  // Returns what became of the inversion folder when it is no longer the one held (as
  // own_file() says it), empty while it is.
  std::string folder_not_held() const;
  // Claims this computer's job folder for this run in one step that two runs cannot both
  // pass: the folder is made only where none is, and held. Returns false, holding nothing,
  // when a folder of that name is there already (another run's, or one left behind) or
  // another run took the new folder first. Throws FileError when it cannot be made.
  bool claim_job_folder();
  // Writes the run's record beside its hold (a record that cannot be written only names
  // the run less well).
  void write_record();
  // Returns a descriptor of the hold for a program that is to keep it until it ends.
  std::shared_ptr<const platform::UniqueFd> hold_for_program() const;
  // Gives the folders up; the record stays while an assembly program still runs there.
  void release_folder();

  // Hands work to the starter and remembers what its outcome is for.
  void await(Ticket ticket, AwaitedWork work) { awaited[ticket] = work; }

  // Does `write` on one of the run's logs, under the rule for logs below; `lead` begins
  // the line that says a file failed (by default that the run goes on without the log).
  template <typename Write>
  void write_log(Write write, std::string_view lead = {}) {
    try {
      write();
    } catch (const FileError& failure) {
      log_failed(failure, lead);
    }
  }
  // Opens the info file (named `name` in the inversion folder) for the notes of a set-up,
  // replacing an older one; the run keeps none when it cannot be made.
  void open_info_file(std::string_view name);
  // Writes a line to the info file while it is open.
  void info(std::string_view line);
  void close_info_file() {
    write_log([&] { info_file.close(); });
  }
  // Opens the process log, replacing an older one, and writes its first line.
  void open_process_log(std::string_view first_line);
  void close_process_log() {
    write_log([&] { process_log.close(); });
  }
  // Writes "hh:mm:ss <event>" to the process log while it is open.
  void log_event(std::string_view event);
  // Forgets which logs failed, which lines were passed over and which lines of the
  // servers' ssh were reported, for a new set-up.
  void forget_said_once() {
    failed_logs_.clear();
    lines_passed_over_.clear();
    shell_lines_.clear();
  }
  // Shows a message. A batch run has nobody to click it away: it goes to the process log
  // (and the standard error) and marks the run failed.
  void message(std::string_view text);
  // Shows a note after which the run goes on; a batch run logs it and goes on.
  void note(std::string_view text);
  // Asks a question; a batch run takes `batch_answer` without a word (its caller states
  // what it decided).
  Answer ask(std::string_view text, Answer default_answer, Answer batch_answer);
  // Returns a prompt whose messages go through message(), for the routines that take one.
  Prompt& prompt() { return run_prompt_; }
  bool batch() const { return state.flags.batch == 1; }
  // Returns the number of tasks of the run.
  int task_count() const { return static_cast<int>(state.tasks.size()); }

  void show(RunField field, std::string_view text) { services.view.show_field(field, text); }
  // Shows the counters, the progress bar and the figures made from the task states.
  void show_counts();
  // The moves of a slot's standing (heron/servers/slot_standing.h) with what the window and the
  // logs show of them.
  // Takes a slot out of the run during the run: it is tried again after a back-off that
  // grows with each failure in a row, and not again after kSlotFailureLimit of them. Says
  // so (see trouble()).
  void take_slot_out(int slot, std::string_view reason);
  // Takes a slot out for good, at the set-up: its pipe did not open, or its server failed
  // its test.
  void set_slot_aside(int slot, std::string_view reason);
  // Brings a slot that was being tried again back into the run, and says so.
  void bring_slot_back(int slot);
  // Says that the run goes on after a trouble: a line in the run log, the process log and
  // the window's message list (a batch run also writes it to its standard error).
  void trouble(std::string_view line);
  // Names (see trouble()), once each, the lines of an assembly file that its table passed
  // over for naming a task beyond the run's `tasks` ("the 30 tasks of this run").
  void name_lines_beyond_run(const std::filesystem::path& file, const AssemblyTable& table,
                             std::string_view tasks);
  // Reports what an ssh to the server printed on its standard error (its own lines and the
  // remote shell's): each line not said before for that server since the set-up began, as
  // "<server>: <line>" made visible and shortened as a reply is quoted, in the set-up's
  // notes while they are open and as a trouble. After kShellLinesPerServer lines, one more
  // says that the server's further lines are not shown.
  void report_shell_errors(const std::string& server, std::string_view text);
  static constexpr std::size_t kShellLinesPerServer = 10;
  // Ends the run before it is complete: it starts no further task, assembles what it can
  // and ends, keeping the finished tasks; the first cause is the one its end names.
  void end_run(std::string_view cause);

 private:
  class RunPrompt final : public Prompt {
   public:
    explicit RunPrompt(RunContext& run) : run_(run) {}

   protected:
    void do_show_message(std::string_view text, std::string_view, MessageIcon) override {
      run_.message(text);
    }
    Answer do_ask(std::string_view text, Buttons, Answer default_answer, std::string_view,
                  MessageIcon) override {
      return run_.ask(text, default_answer, default_answer);
    }
    std::optional<std::string> do_input_text(std::string_view, std::string_view,
                                             std::string_view default_text) override {
      return std::string(default_text);
    }

   private:
    RunContext& run_;
  };
  void log_failed(const FileError& failure, std::string_view lead);

  RunPrompt run_prompt_{*this};
  std::set<std::filesystem::path> failed_logs_;               // each shown once
  std::set<std::string> lines_passed_over_;                   // each named once
  std::map<std::string, std::set<std::string>> shell_lines_;  // per server, those reported
};

}  // namespace ostrel::heron

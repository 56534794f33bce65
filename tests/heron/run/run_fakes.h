// Stand-ins for what a cluster run is given, so that its tests run in milliseconds and
// never wait on real time: a clock the test moves on, a view that records what it shows,
// and a starter whose outside work the test answers (the initialisation and the listings
// do what the real programs leave behind; tasks and assemblies wait for the test). A task
// runs, as its server tells it, while its marker is there, and has ended with status 0
// once it is gone, unless the test says otherwise.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "heron/run/clock.h"
#include "heron/run/view.h"
#include "heron/servers/run_starter.h"
#include "platform/pipe_transport/system_errors.h"
#include "support/test_support.h"

namespace ostrel::test {

class ManualClock final : public heron::RunClock {
 public:
  double steady_ms() const override { return ms_; }
  std::time_t wall_time() const override {
    return start_ + static_cast<std::time_t>((ms_ - first_ms_) / 1000);
  }
  void advance(double ms) { ms_ += ms; }

 private:
  static constexpr double first_ms_ = 5000;
  double ms_ = first_ms_;
  std::time_t start_ = 1797111080;  // a December evening of 2026
};

class RecordingView final : public heron::RunView {
 public:
  std::map<heron::RunField, std::string> fields;
  bool lamps[5] = {};
  int progress = 0;
  int progress_maximum = 0;
  std::string run_log;  // lines separated by CR
  std::vector<std::string> rows;
  std::map<std::pair<int, int>, std::string> cells;
  std::map<int, bool> enabled;
  heron::RunPhase phase = heron::RunPhase::idle;
  int interval = 0;
  std::vector<std::string> messages;  // the message list
  int closes = 0;
  std::vector<int> ends;  // statuses of end_program

  std::string field(heron::RunField which) const {
    const auto found = fields.find(which);
    return found == fields.end() ? std::string{} : found->second;
  }

  void show_field(heron::RunField which, std::string_view text) override {
    fields[which] = std::string(text);
  }
  void set_lamp(int index, bool running) override { lamps[index] = running; }
  void set_progress(int value, int maximum) override {
    progress = value;
    progress_maximum = maximum;
  }
  void set_run_log(std::string_view text) override { run_log = std::string(text); }
  void append_run_log(std::string_view text) override { run_log += text; }
  void set_slot_rows(const std::vector<std::string>& labels) override {
    rows = labels;
    cells.clear();
    enabled.clear();
    for (size_t s = 1; s <= labels.size(); ++s) enabled[static_cast<int>(s)] = true;
  }
  void set_slot_cell(int slot, int column, std::string_view text) override {
    cells[{slot, column}] = std::string(text);
  }
  void set_slot_enabled(int slot, bool on) override { enabled[slot] = on; }
  void show_phase(heron::RunPhase shown, int tick_interval_ms) override {
    phase = shown;
    interval = tick_interval_ms;
  }
  void add_message(std::string_view text) override { messages.emplace_back(text); }
  void close_window() override { ++closes; }
  void end_program(int status) override { ends.push_back(status); }
};

// The outside work as the run hands it out. Every piece is answered on the next take,
// unless its server is held (it does not answer until released).
class FakeStarter final : public heron::RunStarter {
 public:
  struct Request {
    enum class Kind { open_pipe, pipe_call, start_program, run_program, program_state, stop };
    Kind kind;
    int line = 0;
    std::string server;  // the computer it goes to ("." or "" for this one)
    std::string text;    // the request, or the program's words joined by blanks
    platform::ProcessStart start;
    long long process_id = 0;  // of a program started, asked about or ended
  };

  std::vector<Request> requests;
  std::set<std::string> unreachable;     // servers whose pipes do not open
  std::map<std::string, int> max_pipes;  // pipes a server serves (default 255)
  std::set<std::string> held;            // servers that do not answer for now
  std::set<int> failing_lines;           // lines whose task starts fail (not sent)
  std::map<int, int> failing_opens;      // lines whose pipes do not open, with the system error
  std::map<std::string, std::string> start_replies;  // a server's reply to a start ("OK")
  std::set<std::string> older;             // servers that answer "Error" to state requests
  std::map<int, std::string> task_states;  // what a server says of a task (by task id)
  bool assembly_fails_to_start = false;
  bool programs_ignore_stop = false;  // a program asked to end goes on
  // This computer has no process to spare: no program starts (a task, an assembly, an ssh to
  // ask another computer), as under a cap lowered during the run.
  bool short_of_processes = false;
  int closes = 0;
  // What the ssh to a server prints on its standard error with each piece of its work.
  std::map<std::string, std::string> shell_errors;
  // The most pipe openings that were waiting for their answer at once.
  int most_opens_at_once = 0;

  heron::Ticket open_pipe(int line, const std::string& server) override {
    line_server_[line] = server;
    const auto limit = max_pipes.find(server);
    int code = unreachable.count(server) ? platform::system_error::file_not_found : 0;
    if (code == 0 && limit != max_pipes.end() && opened_[server] >= limit->second) {
      code = platform::system_error::sem_timeout;  // every pipe it serves is taken
    }
    if (const auto failing = failing_opens.find(line);
        code == 0 && failing != failing_opens.end()) {
      code = failing->second;
    }
    if (code == 0) ++opened_[server];
    const heron::Ticket ticket = add({Request::Kind::open_pipe, line, server, "", {}}, code);
    opens_waiting_.insert(ticket);
    most_opens_at_once = std::max(most_opens_at_once, static_cast<int>(opens_waiting_.size()));
    return ticket;
  }

  heron::Ticket pipe_call(int line, const std::string& request) override {
    const std::string server = line_server_[line];
    heron::StartOutcome outcome;
    if (request.starts_with("Num pipes:")) {
      const auto found = max_pipes.find(server);
      outcome.reply = "Server: Sluice1 Max pipes: " +
                      std::to_string(found == max_pipes.end() ? 255 : found->second);
    } else if (request.starts_with("dir ")) {
      const auto at = request.find(" > ");
      if (at != std::string::npos) write_file(request.substr(at + 3), "listing\n");
    }
    if (request.starts_with("pelorus_cluster_task")) {
      if (failing_lines.count(line)) {
        outcome.code = platform::system_error::broken_pipe;
        outcome.sent = false;
      } else {
        const auto reply = start_replies.find(server);
        outcome.reply = reply == start_replies.end() ? "OK" : reply->second;
      }
    } else if (request.starts_with("Task state: ") || request.starts_with("Stop task: ")) {
      const bool stop = request.starts_with("Stop");
      const std::string command = request.substr(stop ? 11 : 12);
      outcome.reply = older.count(server) ? "Error" : stop ? stop_task(command) : state_of(command);
    }
    return add({Request::Kind::pipe_call, line, server, request, {}}, outcome);
  }

  heron::Ticket start_program(int line, const std::string& computer,
                              const platform::ProcessStart& start,
                              std::chrono::milliseconds) override {
    std::string words;
    for (const auto& word : start.arguments) words += (words.empty() ? "" : " ") + word;
    heron::StartOutcome outcome;
    outcome.process_id = ++last_process_;
    if (!start.arguments.empty() && start.arguments[0] == "pelorus") init(start);
    if (!start.output_file.empty()) write_file(start.output_file, "listing\n");
    if (failing_lines.count(line) && words.starts_with("pelorus_cluster_task")) {
      outcome.code = 1;
      outcome.process_id = 0;
      outcome.error = "cannot start 'pelorus_cluster_task' on " + computer;
    }
    if (short_of_processes) no_process(outcome, start.arguments[0]);
    if (outcome.code == 0) commands_[outcome.process_id] = words;
    return add({Request::Kind::start_program, line, computer, words, start, outcome.process_id},
               outcome);
  }

  heron::Ticket run_program(int line, const platform::ProcessStart& start) override {
    std::string words;
    for (const auto& word : start.arguments) words += (words.empty() ? "" : " ") + word;
    heron::StartOutcome outcome;
    if (short_of_processes) {
      no_process(outcome, start.arguments[0]);
    } else if (assembly_fails_to_start) {
      outcome.code = 1;
      outcome.error = "cannot start '" + start.arguments[0] + "': No such file or directory";
    } else {
      outcome.process_id = ++last_process_;
      running_programs_[outcome.process_id] = last_ + 1;
      // The program keeps what it was given to keep until it ends.
      kept_open_[outcome.process_id] = start.kept_open;
    }
    return add({Request::Kind::run_program, line, "", words, start, outcome.process_id}, outcome);
  }

  heron::Ticket program_state(int line, const std::string& computer, long long id) override {
    heron::StartOutcome outcome;
    outcome.reply = state_of_program(id);
    // This computer's programs are asked about without starting one.
    if (short_of_processes && !computer.empty()) no_process(outcome, "ssh");
    return add({Request::Kind::program_state, line, computer, "", {}, id}, outcome);
  }

  heron::Ticket stop_program(int line, const std::string& computer, long long id) override {
    heron::StartOutcome outcome;
    if (running_programs_.count(id) && programs_ignore_stop) {
      outcome.reply = "Running";
    } else if (running_programs_.count(id)) {
      finish_program(id, 143, "");
      outcome.reply = "Stopped";
    } else {
      const auto command = commands_.find(id);
      outcome.reply = command == commands_.end() ? "Not running" : stop_task(command->second);
    }
    return add({Request::Kind::stop, line, computer, "", {}, id}, outcome);
  }

  // Ends a program that run_program started, with its status, last error line and the
  // lines before it.
  void finish_program(long long id, int status = 0, const std::string& error_line = "",
                      const std::string& lines_before = "") {
    const auto found = running_programs_.find(id);
    if (found == running_programs_.end()) return;
    heron::StartOutcome outcome;
    outcome.ticket = found->second;
    outcome.process_id = id;
    outcome.ended = true;
    outcome.exit_status = status;
    outcome.error_line = error_line;
    outcome.error_tail = lines_before + error_line + (error_line.empty() ? "" : "\n");
    running_programs_.erase(found);
    kept_open_.erase(id);
    waiting_.emplace_back("", outcome);
  }
  bool program_runs(long long id) const { return running_programs_.count(id) > 0; }

  // Returns what a server says of a task: a state the test gave it, else "Running" while its
  // marker is there and "Ended 0" once it is gone.
  std::string state_of(const std::string& command) const {
    const auto words = split(command);
    if (words.size() < 3) return "Not running";
    const int task = std::stoi(words[2]);
    if (const auto given = task_states.find(task); given != task_states.end()) {
      return given->second;
    }
    const std::filesystem::path folder = std::filesystem::path(words[1]).parent_path();
    std::string job = folder.filename().string().substr(4);
    while (job.size() < 6) job = "0" + job;
    std::string id = words[2];
    while (id.size() < 6) id = "0" + id;
    const auto marker = folder / ("Pelorus_job_" + job + "_task_" + id + ".sem");
    return std::filesystem::exists(marker) ? "Running" : "Ended 0";
  }

  // The tasks asked to stop, by their commands.
  std::vector<std::string> stopped;

 private:
  std::string stop_task(const std::string& command) {
    stopped.push_back(command);
    const std::string state = state_of(command);
    return state == "Running" ? "Stopped" : state;
  }

  static void no_process(heron::StartOutcome& outcome, const std::string& program) {
    outcome.code = 1;
    outcome.process_id = 0;
    outcome.shortage = true;
    outcome.error = "cannot start '" + program +
                    "': no further process or thread can be started (Resource temporarily "
                    "unavailable)";
  }

  std::string state_of_program(long long id) const {
    if (running_programs_.count(id)) return "Running";
    const auto command = commands_.find(id);
    return command == commands_.end() ? "Not running" : state_of(command->second);
  }

  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
      if (c == ' ') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(word);
    return words;
  }

 public:
  void close_pipes() override { ++closes; }

  std::vector<heron::StartOutcome> take_outcomes() override {
    std::vector<heron::StartOutcome> taken;
    std::deque<std::pair<std::string, heron::StartOutcome>> kept;
    for (auto& [server, outcome] : waiting_) {
      if (held.count(server)) {
        kept.emplace_back(server, std::move(outcome));
      } else {
        opens_waiting_.erase(outcome.ticket);
        taken.push_back(std::move(outcome));
      }
    }
    waiting_ = std::move(kept);
    return taken;
  }

  // Answers the held work of a server with a code (121: no reply in time); with 0 the
  // work is answered as it would have been.
  void release(const std::string& server, int code) {
    held.erase(server);
    for (auto& [name, outcome] : waiting_) {
      if (name == server && code != 0) {
        outcome.code = code;
        outcome.reply.clear();
      }
    }
  }

  // Returns the requests whose text begins with `start`.
  std::vector<Request> sent(std::string_view start) const {
    std::vector<Request> found;
    for (const auto& request : requests) {
      if (request.text.starts_with(start)) found.push_back(request);
    }
    return found;
  }

  // The initialisation does not end until released.
  bool hold_init = false;

 private:
  heron::Ticket add(Request request, int code) {
    heron::StartOutcome outcome;
    outcome.code = code;
    return add(std::move(request), outcome);
  }
  heron::Ticket add(Request request, heron::StartOutcome outcome) {
    outcome.ticket = ++last_;
    if (const auto said = shell_errors.find(request.server); said != shell_errors.end()) {
      outcome.shell_errors = said->second;
    }
    request.start.kept_open.reset();  // held only by a program that runs
    const bool is_init = request.text.starts_with("pelorus pelorus.inp");
    waiting_.emplace_back(is_init && hold_init ? "<init>" : request.server, outcome);
    if (is_init && hold_init) held.insert("<init>");
    requests.push_back(std::move(request));
    return last_;
  }

  // What the initialisation leaves in the inversion folder: "fake_init.log" there is taken
  // as the log; "nolog" in pelorus.inp leaves none, "logfolder" a folder in its place;
  // otherwise its "ndata N" gives the count.
  static void init(const platform::ProcessStart& start) {
    namespace fs = std::filesystem;
    const fs::path folder = start.working_folder;
    const std::string job = start.arguments[2].substr(std::string("CLUSTER=").size());
    const fs::path log = folder / ("pelorus_cluster_init_" + job + ".log");
    if (fs::exists(folder / "fake_init.log")) {
      fs::copy_file(folder / "fake_init.log", log, fs::copy_options::overwrite_existing);
      return;
    }
    const std::string input =
        fs::exists(folder / "pelorus.inp") ? read_file(folder / "pelorus.inp") : std::string();
    if (input.starts_with("nolog")) return;
    if (input.starts_with("logfolder")) {
      fs::create_directory(log);
      return;
    }
    int ndata = 103;
    if (const auto at = input.find("ndata "); at != std::string::npos) {
      ndata = std::stoi(input.substr(at + 6));
    }
    const std::string data = "pelorus_job_" + job + ".dat";
    write_file(folder / data, folder.string() + "\n");
    write_file(log,
               "Pelorus cluster initialisation\nNumber of observed data: " + std::to_string(ndata) +
                   "\nNumber of x cells: 10\nNumber of y cells: 8\nNumber of z cells: 4\n"
                   "Number of Components: 1\nData type, restart: 1\nData type: c1\n"
                   "Cluster File: " +
                   data + "\n");
  }

  heron::Ticket last_ = 0;
  long long last_process_ = 4241;
  std::map<long long, std::string> commands_;            // the tasks started as programs
  std::map<long long, heron::Ticket> running_programs_;  // run_program's, by process id
  std::map<long long, std::shared_ptr<const platform::UniqueFd>> kept_open_;
  std::map<int, std::string> line_server_;
  std::map<std::string, int> opened_;
  std::set<heron::Ticket> opens_waiting_;  // pipe openings not yet answered
  std::deque<std::pair<std::string, heron::StartOutcome>> waiting_;
};

}  // namespace ostrel::test

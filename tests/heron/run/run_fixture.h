// A cluster run over the fakes of run_fakes.h, with its folders in a scratch folder: the
// test answers for the outside programs (a task's end, an assembly's lines and markers) and
// moves the clock on between ticks.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "heron/records/run_file_names.h"
#include "heron/run/cluster_run.h"
#include "heron/setup/task_split.h"
#include "support/scoped_environment.h"
#include "tests/heron/run/run_fakes.h"

namespace ostrel::test {

namespace fs = std::filesystem;

// A prompt that records like RecordingPrompt and runs a piece of work when it shows its
// next message, as a message box's own event loop would run the window's timers.
class HookedPrompt final : public Prompt {
 public:
  RecordingPrompt recorded;
  std::function<void()> on_message;

 protected:
  void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) override {
    recorded.show_message(text, title, icon);
    if (auto work = std::exchange(on_message, nullptr)) work();
  }
  Answer do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                std::string_view title, MessageIcon icon) override {
    return recorded.ask(text, buttons, default_answer, title, icon);
  }
  std::optional<std::string> do_input_text(std::string_view text, std::string_view title,
                                           std::string_view default_text) override {
    return recorded.input_text(text, title, default_text);
  }
};

class HeronRun : public ::testing::Test {
 protected:
  HeronRun() {
    fs::create_directories(root / "drives" / "C");
    fs::create_directories(inversion());
    values.server_list.set_text("heronhost/2");
    values.use_rpc.set_checked(false);
    values.max_tasks.set_text("10");
    values.job_id.set_text("000003");
  }

  fs::path inversion() const { return root / "inv"; }
  // The job of the last set-up (job 3 unless it has moved on past earlier jobs).
  std::string job_text() const {
    return state.settings.job_text.empty() ? "000003" : state.settings.job_text;
  }
  fs::path job() const {
    return root / "drives" / "C" / "temp" / "inv_temp" / ("Job_" + job_text());
  }
  // The files of the job's run in the inversion folder.
  fs::path process_log_file() const {
    return inversion() / ("pelorus_job_" + job_text() + "_process.log");
  }
  fs::path assembly_file() const {
    return inversion() / ("pelorus_job_" + job_text() + "_assembly.dat");
  }
  // Forgets the earlier jobs of the folder (every plain file named for a job), so that the
  // next set-up is job 3 again.
  void forget_earlier_jobs() {
    for (const auto& entry : fs::directory_iterator(inversion())) {
      const std::string name = entry.path().filename().string();
      if (heron::job_of_file_name(name) && entry.is_regular_file() && !entry.is_symlink()) {
        fs::remove(entry.path());
      }
    }
    fs::remove_all(root / "drives" / "C" / "temp" / "inv_temp");
    values.job_id.set_text("000003");
  }
  std::string folder_text() const { return inversion().string() + "/"; }
  // Sets up the next run over the task servers' pipes: `ndata` data, the server list, at
  // most `max_tasks` tasks.
  void use_pipes(int ndata, const std::string& servers, const std::string& max_tasks = "10") {
    write_file(inversion() / "pelorus.inp", "ndata " + std::to_string(ndata) + "\n");
    values.max_tasks.set_text(max_tasks);
    values.use_rpc.set_checked(true);
    values.server_list.set_text(servers);
  }
  RecordingPrompt& prompt() { return hooked.recorded; }

  // Sets up a run (index 1: Start) and ticks until the set-up has ended.
  void start(int index = 1, bool batch = false) {
    run.start(index, values.boxes(), folder_text(), batch);
    for (int tick = 0; tick < 200 && run.phase() == heron::RunPhase::setting_up; ++tick) {
      step();
    }
  }

  // Moves the clock on and ticks once.
  void step(double ms = 100) {
    clock.advance(ms);
    run.tick();
  }

  // Ticks until `done` holds (at most `limit` ticks); returns whether it did.
  bool step_until(const std::function<bool()>& done, int limit = 500, double ms = 100) {
    for (int tick = 0; tick < limit && !done(); ++tick) step(ms);
    return done();
  }

  // What a task program leaves when it ends: its log (with the line ends given) and no
  // marker.
  void finish_task(int task, std::string_view clock_line = "Clock time taken: 0.01",
                   std::string_view line_end = "\n") {
    const std::string name = heron::task_name(job_text(), task);
    if (!fs::exists(job())) return;  // its folder has gone: nothing can be written there
    write_file(job() / (name + ".log"), "Pelorus cluster task " + std::to_string(task) +
                                            std::string(line_end) + std::string(clock_line) +
                                            std::string(line_end));
    fs::remove(job() / (name + ".sem"));
  }

  // Finishes every task that runs now, but `except`.
  void finish_running_tasks(int except = 0) {
    for (const auto& slot : state.task_slots) {
      if (slot.use.busy() && slot.use.phase() != heron::SlotPhase::starting &&
          slot.use.task() != except) {
        finish_task(slot.use.task(), "Clock time taken: 0.01", task_line_end);
      }
    }
  }

  // Ticks until every task handed out has started, then finishes those that run but `except`.
  void finish_started_tasks(int except = 0) {
    ASSERT_TRUE(step_until([&] {
      return std::none_of(state.task_slots.begin(), state.task_slots.end(), [](const auto& slot) {
        return slot.use.phase() == heron::SlotPhase::starting;
      });
    }));
    finish_running_tasks(except);
  }

  // The line ends of the task logs: the task programs write CR LF.
  std::string task_line_end = "\r\n";

  // Returns the assembly line of a task over a range, with the size of the matrix once the
  // task's part is in it (by default one that grows with the data).
  static std::string assembly_line(int task, int first, int last, long long size = -1) {
    char line[160];
    std::snprintf(line, sizeof line, "%7d%8d%8d%23s%10.3f%13s%12lld\n", task, first, last, "",
                  0.010, "", size < 0 ? 8LL * last : size);
    return line;
  }

  // What the assembly program leaves for `count` tasks from `first`: their lines in the
  // assembly file, their parts in the matrix and their markers. A task of `wrong_lines`
  // gets that line instead of its own (none when it is empty).
  void assemble(int first, int count) {
    const fs::path assembly = assembly_file();
    std::string lines = fs::exists(assembly) ? read_file(assembly) : " TaskID  nStart    nEnd\n";
    std::string matrix =
        fs::exists(inversion() / "corvex.mtx") ? read_file(inversion() / "corvex.mtx") : "";
    for (int t = first; t < first + count; ++t) {
      const auto& task = state.tasks[t - 1];
      const auto wrong = wrong_lines.find(t);
      matrix += std::to_string(task.first_datum) + " " + std::to_string(task.last_datum) + "\n";
      lines += wrong != wrong_lines.end() ? wrong->second
                                          : assembly_line(t, task.first_datum, task.last_datum,
                                                          static_cast<long long>(matrix.size()));
    }
    write_file(assembly, lines);
    write_file(inversion() / "corvex.mtx", matrix);
    for (int t = first; t < first + count; ++t) {
      write_file(job() / (heron::task_name(job_text(), t) + ".old"), "");
    }
  }
  std::map<int, std::string> wrong_lines;

  // A result of 4 tasks of 10 points that an earlier run left, to go on from: of this job,
  // or of the job whose cluster data file is given.
  void write_earlier_result(const std::string& data_file = {}) {
    std::string lines = " TaskID  nStart    nEnd\n";
    std::string matrix;
    for (int task = 1; task <= 4; ++task) {
      matrix += std::to_string(task * 10 - 9) + " " + std::to_string(task * 10) + "\n";
      lines += assembly_line(task, task * 10 - 9, task * 10, static_cast<long long>(matrix.size()));
    }
    write_file(
        data_file.empty() ? assembly_file() : inversion() / heron::assembly_file_name(data_file),
        lines);
    write_file(inversion() / "corvex.mtx", matrix);
  }

  // Answers every assembly the run has asked for and not yet been answered.
  void answer_assemblies() {
    for (const auto& request : starter.sent("pelorus_cluster_assemble")) {
      std::vector<std::string> words;
      for (const auto& word : request.start.arguments) words.push_back(word);
      const int first = std::stoi(words[2]);
      const int count = words.size() > 4 ? std::stoi(words[4]) : 1;
      if (!starter.program_runs(request.process_id)) continue;  // it has ended
      if (!answered_.insert(request.process_id).second) continue;
      assemble(first, count);
      starter.finish_program(request.process_id);
    }
  }

  void forget_assemblies() { answered_.clear(); }

  // Runs the run to its end: tasks end as soon as they run, assemblies as soon as asked.
  bool run_to_end(int limit = 500) {
    return step_until(
        [&] {
          finish_running_tasks();
          answer_assemblies();
          return run.phase() == heron::RunPhase::idle;
        },
        limit);
  }

  std::vector<std::string> process_log() const {
    const fs::path file = process_log_file();
    std::vector<std::string> lines;
    if (!fs::exists(file)) return lines;
    const std::string text = read_file(file);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }

  // Returns how many lines of the process log end with `tail`.
  int log_count(std::string_view tail) const {
    int count = 0;
    for (const auto& line : process_log()) count += line.ends_with(tail) ? 1 : 0;
    return count;
  }

  CurrentFolder kept_folder;  // the set-up makes the inversion folder current
  ScratchFolder root;
  ManualClock clock;
  FakeStarter starter;
  RecordingView view;
  HookedPrompt hooked;
  heron::PathMapper mapper{root / "drives", root / "shares", "heronhost"};
  heron::SettingsValues values;
  heron::ControllerState state;
  heron::ClusterRun run{state,
                        heron::RunServices{clock, starter, view, hooked, mapper, "heronhost"}};

 private:
  std::set<long long> answered_;
};

}  // namespace ostrel::test

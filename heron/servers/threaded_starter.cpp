#include "heron/servers/threaded_starter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "pipecall/sluice.h"
#include "platform/pipe_transport/system_errors.h"
#include "platform/posix/process_shortage.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace {

// How long the end of the starter waits for its lines before it leaves them.
constexpr auto kEndGrace = std::chrono::milliseconds(200);
// What a run short of processes and threads can change.
constexpr std::string_view kShortageAdvice =
    "; raise that limit, or run with fewer slots (Heron keeps a thread for each slot and one "
    "for each program it runs on this computer, and an ssh for each slot of another computer)";

// Returns what a line stands for, in a message.
std::string line_name(int index) {
  if (index == kAssemblyLine) return "the assembly";
  if (index == kControlLine) return "the control of its programs";
  if (index == kLocalLine) return "the programs of this computer";
  return "slot " + std::to_string(index);
}

}  // namespace

// One line: a queue of work that its thread runs in order, and the pipe-call control that
// only that thread touches.
struct ThreadedStarter::Line {
  using Job = std::function<StartOutcome(Line&)>;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<std::pair<Ticket, Job>> jobs;
  bool ending = false;
  bool ended = false;
  std::shared_ptr<Outcomes> outcomes;
  std::shared_ptr<LocalPrograms> programs;
  platform::PipeOptions pipe_options;
  std::unique_ptr<pipecall::Sluice> sluice;
  std::thread thread;

  // Hands an outcome over, also before the work is done.
  void post(StartOutcome outcome) {
    {
      const std::lock_guard guard(outcomes->mutex);
      outcomes->list.push_back(std::move(outcome));
    }
    outcomes->came.notify_all();
  }

  void add(Ticket ticket, Job job) {
    {
      const std::lock_guard guard(mutex);
      jobs.emplace_back(ticket, std::move(job));
    }
    wake.notify_one();
  }

  static void run(std::shared_ptr<Line> self) {
    for (;;) {
      std::pair<Ticket, Job> job;
      {
        std::unique_lock lock(self->mutex);
        self->wake.wait(lock, [&] { return self->ending || !self->jobs.empty(); });
        if (self->jobs.empty()) break;
        job = std::move(self->jobs.front());
        self->jobs.pop_front();
      }
      StartOutcome outcome;
      try {
        outcome = job.second(*self);
      } catch (const std::exception& failure) {
        outcome.code = 1;
        outcome.error = failure.what();
      }
      if (job.first == 0) continue;  // work without an outcome
      outcome.ticket = job.first;
      self->post(std::move(outcome));
    }
    self->sluice.reset();
    {
      const std::lock_guard guard(self->mutex);
      self->ended = true;
    }
    self->finished.notify_all();
  }
};

ThreadedStarter::ThreadedStarter(platform::PipeOptions pipe_options,
                                 platform::RemoteStartOptions remote_options)
    : pipe_options_(std::move(pipe_options)),
      remote_options_(std::move(remote_options)),
      outcomes_(std::make_shared<Outcomes>()),
      programs_(std::make_shared<LocalPrograms>()) {}

ThreadedStarter::~ThreadedStarter() {
  for (auto& [index, line] : lines_) {
    {
      const std::lock_guard guard(line->mutex);
      line->ending = true;
    }
    line->wake.notify_one();
  }
  const auto until = std::chrono::steady_clock::now() + kEndGrace;
  for (auto& [index, line] : lines_) {
    std::unique_lock lock(line->mutex);
    const Line& waited = *line;  // clang 14 takes no structured binding into a lambda
    const bool ended = line->finished.wait_until(lock, until, [&] { return waited.ended; });
    lock.unlock();
    // A line still in a call keeps its own state alive and ends when the call returns.
    if (ended) {
      line->thread.join();
    } else {
      line->thread.detach();
    }
  }
  // The error files go now, also while a line left behind is still in a call.
  programs_->remove_error_folder();
}

ThreadedStarter::Line& ThreadedStarter::line(int index) {
  if (const auto found = lines_.find(index); found != lines_.end()) return *found->second;
  auto line = std::make_shared<Line>();
  line->outcomes = outcomes_;
  line->programs = programs_;
  line->pipe_options = pipe_options_;
  try {
    line->thread = std::thread(&Line::run, line);
  } catch (const std::system_error& failure) {
    const int error = failure.code().value();
    throw platform::ProcessShortage("Heron cannot start a thread for " + line_name(index) + ": " +
                                    platform::process_shortage_text(error) +
                                    std::string(kShortageAdvice));
  }
  return *lines_.emplace(index, std::move(line)).first->second;
}

Ticket ThreadedStarter::open_pipe(int index, const std::string& server) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [server](Line& line) {
    if (line.sluice) line.sluice->ClosePipe();
    line.sluice = std::make_unique<pipecall::Sluice>(nullptr, line.pipe_options);
    line.sluice->SetServer(server);
    line.sluice->SetPipeName(skua::task_server_pipe);
    StartOutcome outcome;
    outcome.code = line.sluice->OpenPipe();
    // The control says 121 for any failed wait for an instance; the cause behind it counts.
    if (outcome.code == platform::system_error::sem_timeout && line.sluice->LastWaitError() != 0) {
      outcome.code = line.sluice->LastWaitError();
    }
    outcome.shell_errors = line.sluice->TakeShellErrors();
    return outcome;
  });
  return ticket;
}

Ticket ThreadedStarter::pipe_call(int index, const std::string& request) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [request](Line& line) {
    StartOutcome outcome;
    if (!line.sluice || line.sluice->State() != pipecall::PipeState::pstConnected) {
      outcome.code = platform::system_error::broken_pipe;
      outcome.sent = false;
      return outcome;
    }
    // A reply is read whole; one longer than any reply of the protocol is still a reply.
    pipecall::Bytes reply(skua::max_reply_bytes);
    outcome.code = line.sluice->PipeCall(skua::utf16le_bytes(request), reply);
    if (outcome.code == platform::system_error::more_data) outcome.code = 0;
    if (outcome.code == 0) outcome.reply = skua::utf16le_text(reply);
    outcome.shell_errors = line.sluice->TakeShellErrors();
    return outcome;
  });
  return ticket;
}

namespace {

// Notes why the work failed, and whether for lack of processes or threads here.
void note_failure(StartOutcome& outcome, const Failure& failure) {
  outcome.code = 1;
  outcome.error = failure.what();
  outcome.shortage = dynamic_cast<const platform::ProcessShortage*>(&failure) != nullptr;
  if (outcome.shortage) outcome.error += kShortageAdvice;
}

// The outcome of a program's start: its process id, or why it did not start.
StartOutcome start_outcome(const Result<platform::StartedProcess>& started) {
  StartOutcome outcome;
  if (started) {
    outcome.process_id = started->process_id;
  } else {
    note_failure(outcome, started.failure());
  }
  return outcome;
}

}  // namespace

Ticket ThreadedStarter::start_program(int index, const std::string& computer,
                                      const platform::ProcessStart& start,
                                      std::chrono::milliseconds wait) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [computer, start, wait, options = remote_options_](Line& line) {
    if (platform::is_this_computer(computer) && wait.count() == 0) {
      // Not waited for: remembered, so that the run can ask about it and end it.
      return start_outcome(line.programs->start(start).first);
    }
    std::string shell_errors;
    const auto started = platform::start_process_on(computer, start, options, &shell_errors);
    if (started && started->handle && wait.count() != 0) started->handle->wait(wait);
    StartOutcome outcome = start_outcome(started);
    outcome.shell_errors = std::move(shell_errors);
    return outcome;
  });
  return ticket;
}

Ticket ThreadedStarter::run_program(int index, const platform::ProcessStart& start) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [ticket, start](Line& line) {
    const auto [started, program] = line.programs->start(start);
    StartOutcome outcome = start_outcome(started);
    if (!program) return outcome;
    outcome.ticket = ticket;
    line.post(outcome);
    StartOutcome end;
    end.process_id = started->process_id;
    end.ended = true;
    skua::ProgramEnd ended = LocalPrograms::wait_for_end(*program);
    end.exit_status = ended.exit_status.value_or(-1);
    end.error_line = std::move(ended.error_line);
    end.error_tail = std::move(ended.error_tail);
    return end;
  });
  return ticket;
}

namespace {

// The answer about a program started earlier: from the table of this computer's programs,
// or from the other computer through ssh (no answer when it cannot be reached).
StartOutcome program_answer(const std::string& computer, long long process_id,
                            const std::function<std::string()>& here,
                            const std::function<Result<std::string>(std::string*)>& elsewhere) {
  StartOutcome outcome;
  outcome.process_id = process_id;
  if (platform::is_this_computer(computer)) {
    outcome.reply = here();
    return outcome;
  }
  const Result<std::string> answer = elsewhere(&outcome.shell_errors);
  if (!answer) {
    outcome.reply = std::string(skua::reply_not_running);
    note_failure(outcome, answer.failure());
    return outcome;
  }
  // The other computer's shell says that the program runs or was stopped, else it is not
  // there; the run reads the answer as a task server's reply.
  namespace shell = platform::remote_shell;
  outcome.reply = *answer == shell::running   ? std::string(skua::reply_running)
                  : *answer == shell::stopped ? std::string(skua::reply_stopped)
                                              : std::string(skua::reply_not_running);
  return outcome;
}

}  // namespace

Ticket ThreadedStarter::program_state(int index, const std::string& computer,
                                      long long process_id) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [computer, process_id, options = remote_options_](Line& line) {
    return program_answer(
        computer, process_id, [&] { return line.programs->state(process_id); },
        [&](std::string* shell_errors) {
          return platform::process_state_on(computer, process_id, options, shell_errors);
        });
  });
  return ticket;
}

Ticket ThreadedStarter::stop_program(int index, const std::string& computer, long long process_id) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [computer, process_id, options = remote_options_](Line& line) {
    return program_answer(
        computer, process_id, [&] { return line.programs->stop(process_id); },
        [&](std::string* shell_errors) {
          return platform::end_process_on(computer, process_id, options, shell_errors);
        });
  });
  return ticket;
}

void ThreadedStarter::close_pipes() {
  for (auto& [index, line] : lines_) {
    line->add(0, [](Line& line) {
      if (line.sluice) line.sluice->ClosePipe();
      return StartOutcome{};
    });
  }
}

std::vector<StartOutcome> ThreadedStarter::take_outcomes() {
  programs_->note_ends();
  const std::lock_guard guard(outcomes_->mutex);
  std::vector<StartOutcome> taken;
  taken.swap(outcomes_->list);
  return taken;
}

std::vector<StartOutcome> ThreadedStarter::await_outcomes(std::chrono::milliseconds most) {
  {
    std::unique_lock lock(outcomes_->mutex);
    const Outcomes& outcomes = *outcomes_;
    outcomes_->came.wait_for(lock, most, [&] { return !outcomes.list.empty(); });
  }
  return take_outcomes();
}

}  // namespace ostrel::heron

/*
 * Runs blocking pipe and process-start calls off the caller's thread. Each line index has its own
 * Line, a worker thread with a queue of jobs that it runs strictly in order, together with that
 * line's pipe connection. Each request takes a ticket and queues a job. The job's StartOutcome,
 * stamped with that ticket, goes into an Outcomes list that all lines share, and the caller
 * collects it with take_outcomes. Ticket 0 marks work whose outcome is dropped. The destructor
 * asks every line to finish its queue and waits only briefly before it leaves slow lines running
 * on their own.
 */
#include "heron/threaded_starter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "heron/task_requests.h"
#include "pipecall/sluice.h"
#include "platform/pipe_transport/system_errors.h"
#include "skua/task_protocol.h"

namespace ostrel::heron {

namespace {

// How long the end of the starter waits for its lines before it leaves them.
constexpr auto kEndGrace = std::chrono::milliseconds(200);

}  // namespace

// One line: a queue of work that its thread runs in order, and the pipe-call control that
// only that thread touches.
struct ThreadedStarter::Line {
  using Job = std::function<StartOutcome(Line&)>;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<std::pair<Ticket, Job>> jobs;
  // ending is set by the destructor and ended by the worker once it has left its loop; both are
  // guarded by mutex.
  bool ending = false;
  bool ended = false;
  // Shared with the starter, so a detached line can still push outcomes after the starter is gone.
  std::shared_ptr<Outcomes> outcomes;
  platform::PipeOptions pipe_options;
  // Created, used and reset only by the line's own thread, through its jobs.
  std::unique_ptr<pipecall::Sluice> sluice;
  std::thread thread;

  void add(Ticket ticket, Job job) {
    {
      const std::lock_guard guard(mutex);
      jobs.emplace_back(ticket, std::move(job));
    }
    wake.notify_one();
  }

  // Takes its own shared_ptr, so the Line stays alive for as long as the thread runs, even when it
  // is detached.
  static void run(std::shared_ptr<Line> self) {
    for (;;) {
      std::pair<Ticket, Job> job;
      {
        std::unique_lock lock(self->mutex);
        self->wake.wait(lock, [&] { return self->ending || !self->jobs.empty(); });
        // The loop leaves only when the queue is empty, so jobs queued before ending are still
        // run.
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
      const std::lock_guard guard(self->outcomes->mutex);
      self->outcomes->list.push_back(std::move(outcome));
    }
    // The connection is released on the thread that used it, before ended is reported.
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
      outcomes_(std::make_shared<Outcomes>()) {}

ThreadedStarter::~ThreadedStarter() {
  for (auto& line : lines_) {
    if (!line) continue;
    {
      const std::lock_guard guard(line->mutex);
      line->ending = true;
    }
    line->wake.notify_one();
  }
  // One deadline for all lines, so the whole wait is at most kEndGrace rather than kEndGrace for
  // each line.
  const auto until = std::chrono::steady_clock::now() + kEndGrace;
  for (auto& line : lines_) {
    if (!line) continue;
    std::unique_lock lock(line->mutex);
    const bool ended = line->finished.wait_until(lock, until, [&] { return line->ended; });
    lock.unlock();
    // A line still in a call keeps its own state alive and ends when the call returns.
    if (ended) {
      line->thread.join();
    } else {
      line->thread.detach();
    }
  }
}

// Lines are made on first use: a negative index maps to 0, and the vector grows to fit the index,
// leaving empty slots for unused indexes.
ThreadedStarter::Line& ThreadedStarter::line(int index) {
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) >= lines_.size()) lines_.resize(index + 1);
  auto& line = lines_[index];
  if (!line) {
    line = std::make_shared<Line>();
    line->outcomes = outcomes_;
    line->pipe_options = pipe_options_;
    line->thread = std::thread(&Line::run, line);
  }
  return *line;
}

Ticket ThreadedStarter::open_pipe(int index, const std::string& server) {
  // Tickets count up from last_ticket_, so each outcome can be matched to the request that queued
  // it.
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [server](Line& line) {
    // A new open on the same line closes the previous connection first.
    if (line.sluice) line.sluice->ClosePipe();
    line.sluice = std::make_unique<pipecall::Sluice>(nullptr, line.pipe_options);
    line.sluice->SetServer(server);
    line.sluice->SetPipeName(kTaskServerPipe);
    StartOutcome outcome;
    outcome.code = line.sluice->OpenPipe();
    return outcome;
  });
  return ticket;
}

Ticket ThreadedStarter::pipe_call(int index, const std::string& request) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [request](Line& line) {
    StartOutcome outcome;
    // A call on a line with no connected pipe fails at once with the broken-pipe code, and no
    // request is sent.
    if (!line.sluice || line.sluice->State() != pipecall::PipeState::pstConnected) {
      outcome.code = platform::system_error::broken_pipe;
      return outcome;
    }
    // The request is sent as UTF-16LE, and the reply is read into kReplyCapacity bytes and decoded
    // back only when the call returns 0.
    pipecall::Bytes reply(kReplyCapacity);
    outcome.code = line.sluice->PipeCall(skua::utf16le_bytes(request), reply);
    if (outcome.code == 0) outcome.reply = skua::utf16le_text(reply);
    return outcome;
  });
  return ticket;
}

Ticket ThreadedStarter::start_program(int index, const std::string& computer,
                                      const platform::ProcessStart& start,
                                      std::chrono::milliseconds wait) {
  const Ticket ticket = ++last_ticket_;
  line(index).add(ticket, [computer, start, wait, options = remote_options_](Line&) {
    StartOutcome outcome;
    platform::StartResult started = platform::is_this_computer(computer)
                                        ? platform::start_process(start)
                                        : platform::start_process_on(computer, start, options);
    outcome.process_id = started.process_id;
    // Success is judged only by a positive process id; the start's error text is passed on either
    // way.
    outcome.code = started.process_id > 0 ? 0 : 1;
    outcome.error = started.error;
    // A nonzero wait holds this line, and every job queued behind it, until the process ends or
    // the wait runs out.
    if (started.handle && wait.count() != 0) started.handle->wait(wait);
    return outcome;
  });
  return ticket;
}

void ThreadedStarter::close_pipes() {
  for (auto& line : lines_) {
    if (!line) continue;
    // Queued with ticket 0, so the close runs after the line's earlier jobs and reports no
    // outcome.
    line->add(0, [](Line& line) {
      if (line.sluice) line.sluice->ClosePipe();
      return StartOutcome{};
    });
  }
}

// Swaps the list out under its lock, so each outcome is returned once and workers can keep adding
// to an empty list.
std::vector<StartOutcome> ThreadedStarter::take_outcomes() {
  const std::lock_guard guard(outcomes_->mutex);
  std::vector<StartOutcome> taken;
  taken.swap(outcomes_->list);
  return taken;
}

}  // namespace ostrel::heron

// The run's outside work on threads of their own: one thread a line, created when the line
// is first used, each with its own pipe-call control, so that pipe calls and program starts
// never hold the window and a server that does not answer holds only its own line until
// its reply deadline. Outcomes are collected for the window's thread to take. The programs
// it starts on this computer without waiting for them are remembered (local_programs.h), so
// that the run can ask how they ended and end them; each take of the outcomes notes the
// ends of those that have ended, so that none stays a zombie or keeps its descriptor.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "heron/servers/local_programs.h"
#include "heron/servers/run_starter.h"
#include "platform/pipe_transport/pipe_options.h"
#include "platform/process/remote_process.h"

namespace ostrel::heron {

class ThreadedStarter final : public RunStarter {
 public:
  explicit ThreadedStarter(platform::PipeOptions pipe_options = {},
                           platform::RemoteStartOptions remote_options = {});
  // Lets every line finish its work; a line still waiting on a server after a short grace
  // is left to end by itself.
  ~ThreadedStarter() override;
  ThreadedStarter(const ThreadedStarter&) = delete;
  ThreadedStarter& operator=(const ThreadedStarter&) = delete;

  Ticket open_pipe(int line, const std::string& server) override;
  Ticket pipe_call(int line, const std::string& request) override;
  Ticket start_program(int line, const std::string& computer, const platform::ProcessStart& start,
                       std::chrono::milliseconds wait) override;
  Ticket run_program(int line, const platform::ProcessStart& start) override;
  Ticket program_state(int line, const std::string& computer, long long process_id) override;
  Ticket stop_program(int line, const std::string& computer, long long process_id) override;
  void close_pipes() override;
  std::vector<StartOutcome> take_outcomes() override;
  std::vector<StartOutcome> await_outcomes(std::chrono::milliseconds most) override;

  struct Line;
  struct Outcomes {
    std::mutex mutex;
    std::condition_variable came;
    std::vector<StartOutcome> list;
  };

 private:
  Line& line(int index);

  platform::PipeOptions pipe_options_;
  platform::RemoteStartOptions remote_options_;
  std::shared_ptr<Outcomes> outcomes_;
  std::shared_ptr<LocalPrograms> programs_;
  std::map<int, std::shared_ptr<Line>> lines_;
  Ticket last_ticket_ = 0;
};

}  // namespace ostrel::heron

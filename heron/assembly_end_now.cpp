// The assembly under way when a run must end at once (a stop signal): its program is ended
// and the assembly undone, so that the matrix holds only the parts that an assembly
// finished and its assembly file names; the tasks it had taken are kept as finished.
#include <algorithm>
#include <cmath>

#include "heron/run_steps.h"
#include "platform/posix/process_shortage.h"

namespace ostrel::heron {

void end_assembly_now(RunContext& run, const std::string& why, double most_ms) {
  auto& assembly = run.state.assembly;
  auto& current = assembly.current;
  if (current.count < 1) return;
  if (!current.program_running && !assembly.assembly_running && current.failure.empty()) return;
  const auto now = [&] { return run.services.clock.steady_ms(); };
  const double until = now() + most_ms;
  // Its program is asked to end (once its id has come back) and its end awaited.
  for (int round = 0; round < 64 && current.program_running; ++round) {
    assembly_failed(run, why);
    const double left = until - now();
    if (left <= 0) break;
    const auto outcomes = run.services.starter.await_outcomes(
        std::chrono::milliseconds(static_cast<long long>(std::ceil(std::min(left, 100.0)))));
    for (const StartOutcome& outcome : outcomes) {
      const auto found = run.awaited.find(outcome.ticket);
      if (found == run.awaited.end()) continue;
      const AwaitedWork work = found->second;
      run.awaited.erase(found);
      try {
        take_run_outcome(run, work, outcome);
      } catch (const platform::ProcessShortage&) {
        // The run ends now all the same.
      }
    }
  }
  // A program that has not ended by now may still write: what it adds is no part of the
  // matrix its assembly file names.
  if (!current.program_running) undo_assembly(run);
}

}  // namespace ostrel::heron

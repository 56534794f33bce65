#include "platform/process/process_batch.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace ostrel::platform {

namespace {

// Enough starts in flight to hide the waits, few enough threads to stay light.
constexpr size_t kMostAtOnce = 32;

}  // namespace

std::vector<Result<StartedProcess>> start_processes_on(const std::vector<StartOn>& starts,
                                                       const RemoteStartOptions& options) {
  std::vector<std::optional<Result<StartedProcess>>> done(starts.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < starts.size(); i = next++) {
      done[i].emplace(start_process_on(starts[i].computer, starts[i].start, options));
    }
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min(starts.size(), kMostAtOnce);
  for (size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to spare: the threads there are do the rest
    }
  }
  work();
  for (auto& helper : helpers) helper.join();
  std::vector<Result<StartedProcess>> results;
  results.reserve(starts.size());
  for (auto& result : done) results.push_back(std::move(*result));
  return results;
}

}  // namespace ostrel::platform

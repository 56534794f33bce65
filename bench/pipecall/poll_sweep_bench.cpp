// One poll of a listening Sluice with 255 clients connected and idle: the sweep reads
// every instance once without waiting. Target: at most 2 ms a sweep.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "pipecall/sluice.h"

using namespace ostrel::pipecall;

namespace {

constexpr int connected_clients = 255;

void BM_PollSweepOverIdleClients(benchmark::State& state) {
  auto* timer = new ManualPollTimer;
  Sluice server{std::unique_ptr<PollTimer>(timer)};
  server.SetPipeName("poll_sweep_bench");
  server.SetMaxClients(255);
  int connected = 0;
  server.Connected = [&](std::int32_t) { ++connected; };
  server.Listen();

  // The clients connect from a thread of their own while this one polls.
  std::vector<std::unique_ptr<Sluice>> clients;
  auto opening = std::async(std::launch::async, [&] {
    for (int i = 0; i < connected_clients; ++i) {
      auto client = std::make_unique<Sluice>();
      client->SetPipeName("poll_sweep_bench");
      client->SetTimeout(5000);
      if (client->OpenPipe() != 0) return false;
      clients.push_back(std::move(client));
    }
    return true;
  });
  while (opening.wait_for(std::chrono::microseconds(100)) != std::future_status::ready) {
    timer->fire();
  }
  if (!opening.get()) {
    state.SkipWithError("a client could not connect");
    return;
  }
  while (connected < connected_clients) timer->fire();

  for (auto _ : state) timer->fire();
  state.counters["instances"] = connected_clients + 1;  // and one waiting for the next client
  server.ClosePipe();
}

BENCHMARK(BM_PollSweepOverIdleClients)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

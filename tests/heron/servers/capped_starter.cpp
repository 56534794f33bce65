// heron_capped_starter
//
// Starts programs through Heron's starter as a run does, to be run under a cap on threads
// that its one line reaches (OSTREL_SCARCE=threads:2), so that no thread is left to reap
// them: a slot's try ("true", not waited for) and a listing that outlives its wait. Prints
// how many of its children are zombies once the try has ended, once the listing has ended,
// and once the outcomes have been taken for a while as Heron's ticks take them: "<after the
// try> <after the listing> <after the ticks>". A test tool.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "heron/servers/threaded_starter.h"

namespace {

using namespace std::chrono_literals;

struct Children {
  int living = 0;
  int zombies = 0;         // ended, waiting to be reaped
  int ended_listings = 0;  // zombies that were a listing ("sleep")
};

// Returns this process's children.
Children children() {
  Children found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + name_end + 1, " %c %ld", &state, &parent) == 2 &&
        parent == ::getpid()) {
      ++(state == 'Z' ? found.zombies : found.living);
      const auto name_start = text.find('(');
      if (state == 'Z' && name_start != std::string::npos &&
          text.substr(name_start + 1, name_end - name_start - 1) == "sleep") {
        ++found.ended_listings;
      }
    }
  }
  return found;
}

// Does `meanwhile` every 20 ms until the children are as `done` says, at most 60 s (a
// loaded computer); returns them as they are then.
Children children_once(
    const std::function<bool(const Children&)>& done,
    const std::function<void()>& meanwhile = [] {}) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  Children now = children();
  while (!done(now) && std::chrono::steady_clock::now() < until) {
    meanwhile();
    std::this_thread::sleep_for(20ms);
    now = children();
  }
  return now;
}

}  // namespace

int main() {
  namespace heron = ostrel::heron;
  heron::ThreadedStarter starter;
  // The line first, by work that starts no program: the cap then leaves no thread to reap.
  const heron::Ticket opened = starter.pipe_call(1, "Num pipes:");
  bool line_made = false;
  children_once([&](const Children&) { return line_made; },
                [&] {
                  for (const auto& outcome : starter.take_outcomes()) {
                    line_made = line_made || outcome.ticket == opened;
                  }
                });

  ostrel::platform::ProcessStart start;
  start.arguments = {"true"};
  starter.start_program(1, "", start, 0ms);
  const int after_try = children_once([](const Children& now) { return now.zombies > 0; }).zombies;

  start.arguments = {"sleep", "0.2"};
  starter.start_program(1, "", start, 20ms);
  const int after_listing = children_once([](const Children& now) {
                              return now.living == 0 && now.ended_listings > 0;
                            }).zombies;

  const auto after_ticks =
      children_once([](const Children& now) { return now.living == 0 && now.zombies == 0; },
                    [&] { starter.take_outcomes(); });
  std::printf("%d %d %d\n", after_try, after_listing, after_ticks.zombies);
  return 0;
}

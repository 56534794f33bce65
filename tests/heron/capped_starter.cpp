// heron_capped_starter
//
// Starts programs through Heron's starter as a run does, to be run under a cap on threads
// that its one line reaches (OSTREL_SCARCE=threads:2), so that no thread is left to reap
// them: a slot's try ("true", not waited for) and a listing that outlives its wait. Prints
// how many of its children are zombies after each start, and after the outcomes have been
// taken for a while as Heron's ticks take them: "<after the try> <after the listing>
// <after the ticks>". A test tool.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "heron/threaded_starter.h"

namespace {

using namespace std::chrono_literals;

// Returns how many children of this process have ended and wait to be reaped.
int zombie_children() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + name_end + 1, " %c %ld", &state, &parent) == 2 && state == 'Z' &&
        parent == ::getpid()) {
      ++count;
    }
  }
  return count;
}

// Takes the outcomes, as a tick of Heron does, until the ticket's has come.
void await(ostrel::heron::RunStarter& starter, ostrel::heron::Ticket ticket) {
  for (int tick = 0; tick < 500; ++tick) {
    for (const auto& outcome : starter.take_outcomes()) {
      if (outcome.ticket == ticket) return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

int main() {
  namespace heron = ostrel::heron;
  heron::ThreadedStarter starter;
  // The line first, by work that starts no program: the cap then leaves no thread to reap.
  await(starter, starter.pipe_call(1, "Num pipes:"));

  ostrel::platform::ProcessStart start;
  start.arguments = {"true"};
  starter.start_program(1, "", start, 0ms);
  std::this_thread::sleep_for(300ms);
  const int after_try = zombie_children();

  start.arguments = {"sleep", "0.2"};
  starter.start_program(1, "", start, 20ms);
  std::this_thread::sleep_for(400ms);
  const int after_listing = zombie_children();

  for (int tick = 0; tick < 10; ++tick) {
    starter.take_outcomes();
    std::this_thread::sleep_for(20ms);
  }
  std::printf("%d %d %d\n", after_try, after_listing, zombie_children());
  return 0;
}

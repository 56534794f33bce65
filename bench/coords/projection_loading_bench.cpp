// Loading 5,000 projections from the settings store at start-up: listing them, pruning the
// malformed ones (one in ten) and bringing a priority order with stale and repeated names
// in line with the list, then saving it. Target: at most 1 s.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "kestrel/coords/projection_loading.h"

namespace {

using namespace ostrel;
using namespace ostrel::kestrel;
namespace fs = std::filesystem;

constexpr int projection_count = 5000;
constexpr double target_seconds = 1.0;

// A store of projection values, every tenth one malformed, and a priority order naming
// every other projection in reverse, a few names twice and some that no longer exist.
void fill_store(const SettingsStore& store) {
  std::vector<Setting> values;
  std::string order;
  for (int i = 0; i < projection_count; ++i) {
    const std::string name = "Projection " + std::to_string(i) + "|zone " + std::to_string(i % 60);
    const bool malformed = i % 10 == 9;
    values.push_back({name, malformed ? "3;1;2;147;0"
                                      : "3;1;2;" + std::to_string(i % 360 - 180) +
                                            ";0;-99999;-99999;500000;10000000;0.9996;6;" +
                                            std::to_string(i % 60 + 1)});
  }
  for (int i = projection_count - 1; i >= 0; i -= 2)
    order += "Projection " + std::to_string(i) + ";";
  for (int i = 0; i < 200; ++i) order += "Stale " + std::to_string(i) + ";Projection 1;";
  store.save_all("Projection", values);
  store.save("ProjectionPriority", "OrderList", order);
}

}  // namespace

int main() {
  const fs::path folder =
      fs::temp_directory_path() / ("ostrel-projection-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  fill_store(store);
  RecordingPrompt prompt;
  coordinate_system_server server;
  const coordinate_services services{store, prompt, server, {}};

  projection_definition_list list;
  const auto start = std::chrono::steady_clock::now();
  load_projection_definitions(services, list);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf(
      "load, prune and order %d stored projections (%d loaded, %zu left in the store, %d in "
      "the priority order): %.3f s (target <= %.1f s, ratio %.3f)\n",
      projection_count, list.count(), store.list("Projection").size(), list.priority_count(),
      seconds, target_seconds, seconds / target_seconds);
  fs::remove_all(folder);
  return list.count() == projection_count - projection_count / 10 && prompt.entries().empty() ? 0
                                                                                              : 1;
}

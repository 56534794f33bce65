// A control group of the pids hierarchy made for a test below the one the test program runs
// in, with a cap on its processes and threads, removed again when the object goes. Only
// where this computer lets the test make one (root, the older pids hierarchy mounted at
// /sys/fs/cgroup/pids); made() says whether it could.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace ostrel::test {

class PidsGroup {
 public:
  explicit PidsGroup(int most) {
    namespace fs = std::filesystem;
    std::ifstream groups("/proc/self/cgroup");
    const std::string name = "ostrel_test_" + std::to_string(::getpid());
    for (std::string line; folder_.empty() && std::getline(groups, line);) {
      const auto first = line.find(':');
      const auto second = first == std::string::npos ? first : line.find(':', first + 1);
      if (second == std::string::npos || line.substr(first + 1, second - first - 1) != "pids") {
        continue;
      }
      const fs::path folder = fs::path("/sys/fs/cgroup/pids") /
                              fs::path(line.substr(second + 1)).relative_path() / name;
      std::error_code error;
      if (fs::create_directory(folder, error) && fs::exists(folder / "pids.max", error)) {
        folder_ = folder;
        write_file(folder_ / "pids.max", std::to_string(most));
      } else {
        fs::remove(folder, error);
      }
    }
  }
  ~PidsGroup() {
    // The group goes once its processes have ended and been reaped.
    std::error_code error;
    for (int tries = 0; !folder_.empty() && tries < 200 && !std::filesystem::remove(folder_, error);
         ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  PidsGroup(const PidsGroup&) = delete;
  PidsGroup& operator=(const PidsGroup&) = delete;

  bool made() const { return !folder_.empty(); }
  const std::filesystem::path& folder() const { return folder_; }
  // Moves a process, with all its threads, into the group.
  void take(pid_t process) const { write_file(folder_ / "cgroup.procs", std::to_string(process)); }

 private:
  std::filesystem::path folder_;
};

}  // namespace ostrel::test

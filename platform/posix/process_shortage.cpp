#include "platform/posix/process_shortage.h"

#include <sys/resource.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace ostrel::platform {

namespace {

namespace fs = std::filesystem;

// A control group's limit on its processes and threads, with those it holds now (its own
// and its descendants').
struct GroupLimit {
  fs::path file;  // its pids.max
  long long most = 0;
  long long in_use = 0;
  // The group has refused a process or thread since this program last looked (its
  // pids.events counts each refusal): by the time the refusal is read, a process of the
  // group may have ended and left room.
  bool refused = false;

  long long room() const { return most - in_use; }
};

// Returns the whole number a file of a group holds; none for "max", a missing file or any
// other text.
std::optional<long long> number_in(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Returns the refusals that a group's pids.events counts ("max <n>"); 0 without the file.
long long refusals_in(const fs::path& file) {
  std::ifstream in(file);
  std::string key;
  std::string count;
  while (in >> key >> count) {
    long long value = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), value);
    if (key == "max" && error == std::errc() && end == count.data() + count.size()) return value;
  }
  return 0;
}

// Returns true when the group's count of refusals has grown since this program last looked
// (the first look: since the group was made).
bool refused_since_last_look(const fs::path& events) {
  static std::mutex mutex;
  static std::map<fs::path, long long> seen;
  const long long count = refusals_in(events);
  const std::lock_guard guard(mutex);
  long long& before = seen[events];
  const bool grown = count > before;
  before = count;
  return grown;
}

bool names_pids(std::string_view controllers) {
  while (!controllers.empty()) {
    const auto comma = controllers.find(',');
    if (controllers.substr(0, comma) == "pids") return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

// Returns the limits of the program's groups that have one, from each group up to the root of
// its hierarchy: the unified one ("0::<path>") and the older pids hierarchy. A group that
// lies outside what this program sees of a hierarchy is passed over.
std::vector<GroupLimit> group_limits(const ControlGroupPlaces& places) {
  std::vector<GroupLimit> limits;
  std::ifstream list(places.groups);
  for (std::string line; std::getline(list, line);) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    if (!controllers.empty() && !names_pids(controllers)) continue;
    const fs::path hierarchy = controllers.empty() ? places.root : places.root / controllers;
    const fs::path group = fs::path(line.substr(second + 1)).relative_path().lexically_normal();
    if (!group.empty() && *group.begin() == "..") continue;
    for (fs::path at = group;; at = at.parent_path()) {
      const fs::path folder = (hierarchy / at).lexically_normal();
      const auto most = number_in(folder / "pids.max");
      const auto in_use = number_in(folder / "pids.current");
      if (most && in_use) {
        limits.push_back(
            {folder / "pids.max", *most, *in_use, refused_since_last_look(folder / "pids.events")});
      }
      if (at.empty() || at == at.parent_path()) break;
    }
  }
  return limits;
}

// Returns the limit with the least room left, the group nearest to the program first among
// equals; none when no group has a limit. A full group comes first, then one that has refused
// a start since the last look.
int rank(const GroupLimit& limit) { return limit.room() <= 0 ? 0 : limit.refused ? 1 : 2; }

std::optional<GroupLimit> tightest(const std::vector<GroupLimit>& limits) {
  std::optional<GroupLimit> found;
  for (const auto& limit : limits) {
    if (!found || rank(limit) < rank(*found) ||
        (rank(limit) == rank(*found) && limit.room() < found->room())) {
      found = limit;
    }
  }
  return found;
}

std::string group_text(const GroupLimit& limit) {
  return "the control group this program runs in may hold at most " + std::to_string(limit.most) +
         " processes and threads at once (" + limit.file.string() + ", " +
         std::to_string(limit.in_use) +
         " in use; it is raised by writing a larger number into that file as root, or where "
         "the group is made: TasksMax= of a service, --pids-limit of a container)";
}

}  // namespace

bool is_process_shortage(int error) { return error == EAGAIN; }

std::string process_shortage_text(int error, const ControlGroupPlaces& places) {
  std::string text =
      "no further process or thread can be started (" + std::system_category().message(error) + ")";
  const std::optional<GroupLimit> group = tightest(group_limits(places));
  // A full group, or one whose count of refusals has grown, is the cause whatever the user's
  // limit; a user's limit is checked before a group with room left that refused nothing.
  if (group && (group->room() <= 0 || group->refused)) return text + ": " + group_text(*group);
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return text + ": this user may run at most " + std::to_string(limit.rlim_cur) +
           " processes and threads at once (ulimit -u)";
  }
  if (group) return text + ": " + group_text(*group);
  return text +
         ": the system's limit on processes and threads is reached (kernel.threads-max, "
         "kernel.pid_max, or the pids.max of the control group it runs in)";
}

}  // namespace ostrel::platform

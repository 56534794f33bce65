/*
 * Reads MemAvailable from /proc/meminfo and lowers it to the room left under the address-space and
 * data-size limits. Each limit's room is the limit minus the process's current VmSize or VmData.
 * memory_size_text divides by 1024 until the size is below 1024 or the unit is PB.
 */
#include "common/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <string_view>

#include "common/number_format.h"

namespace ostrel {
namespace {

// Returns the value in kB of a "Name:   1234 kB" line of a /proc file, in bytes.
std::optional<std::uint64_t> proc_value(const char* file, std::string_view name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The name must be followed at once by ":", so a longer name that shares its start is not
    // taken.
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 ||
        line[name.size()] != ':')
      continue;
    const char* first = line.data() + name.size() + 1;
    const char* last = line.data() + line.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    std::uint64_t kilobytes = 0;
    if (std::from_chars(first, last, kilobytes).ec != std::errc{}) return std::nullopt;
    // For example "VmSize:   2048 kB" gives 2097152; the text after the number is not read.
    return kilobytes * 1024;
  }
  return std::nullopt;
}

// Returns what a resource limit leaves above the part already in use, when it is set.
std::optional<std::uint64_t> limit_room(int resource, const char* used_name) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // An unreadable usage counts as 0, leaving the whole limit as room.
  const std::uint64_t used = proc_value("/proc/self/status", used_name).value_or(0);
  const auto most = static_cast<std::uint64_t>(limit.rlim_cur);
  // Usage at or above the limit gives 0 room rather than wrapping round.
  return most > used ? most - used : 0;
}

}  // namespace

std::optional<std::uint64_t> available_memory() {
  std::optional<std::uint64_t> room = proc_value("/proc/meminfo", "MemAvailable");
  for (const auto& bound : {limit_room(RLIMIT_AS, "VmSize"), limit_room(RLIMIT_DATA, "VmData")}) {
    // With no MemAvailable, the smaller of the set limits becomes the result on its own.
    if (bound) room = room ? std::min(*room, *bound) : *bound;
  }
  return room;
}

std::string memory_size_text(std::uint64_t bytes) {
  static constexpr std::array<const char*, 5> units{"KB", "MB", "GB", "TB", "PB"};
  if (bytes < 1024) return integer_text(static_cast<long long>(bytes)) + " bytes";
  double size = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // For example 1610612736 bytes is 1572864 KB, then 1536 MB, then 1.5 GB, giving "1.5 GB".
  while (size >= 1024 && unit + 1 < units.size()) {
    size /= 1024;
    ++unit;
  }
  return format_number(size, "0.0") + " " + units[unit];
}

}  // namespace ostrel

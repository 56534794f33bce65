/*
 * Reads the RLIMIT_NOFILE soft and hard limits and raises the soft one to the hard. An unlimited
 * value is shown, or used, as fs.nr_open.
 */
#include "platform/posix/open_file_limit.h"

#include <sys/resource.h>

#include <charconv>
#include <fstream>
#include <string>

namespace ostrel::platform {

namespace {

// The most descriptors a process can have, whatever its limits say (fs.nr_open).
long long system_most() {
  // Used when the file cannot be read or does not hold a positive number.
  constexpr long long kKernelDefault = 1048576;
  std::ifstream in("/proc/sys/fs/nr_open");
  std::string text;
  std::getline(in, text);
  long long most = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), most);
  return error == std::errc() && most > 0 ? most : kKernelDefault;
}

long long readable(rlim_t value) {
  return value == RLIM_INFINITY ? system_most() : static_cast<long long>(value);
}

}  // namespace

OpenFileLimit open_file_limit() {
  rlimit limit{};
  // A failing getrlimit gives both limits as 0.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
  return {readable(limit.rlim_cur), readable(limit.rlim_max)};
}

OpenFileLimit raise_open_file_limit() {
  rlimit limit{};
  // Only acts when soft and hard differ.
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur =
        limit.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(system_most()) : limit.rlim_max;
    // The result of setrlimit is ignored. Reading the limits again below shows what took effect.
    if (raised.rlim_cur > limit.rlim_cur) ::setrlimit(RLIMIT_NOFILE, &raised);
  }
  return open_file_limit();
}

}  // namespace ostrel::platform

#include "platform/posix/process_shortage.h"

#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace ostrel::platform {

bool is_process_shortage(int error) { return error == EAGAIN; }

std::string process_shortage_text(int error) {
  std::string text =
      "no further process or thread can be started (" + std::system_category().message(error) + ")";
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return text + ": this user may run at most " + std::to_string(limit.rlim_cur) +
           " processes and threads at once (ulimit -u)";
  }
  return text +
         ": the system's limit on processes and threads is reached (kernel.threads-max, "
         "kernel.pid_max, or the pids.max of the control group it runs in)";
}

}  // namespace ostrel::platform

// Preloaded into a program under test (LD_PRELOAD) to send it a signal at a chosen moment
// of its run, as a user's kill would: OSTREL_SIGNAL_MID_RUN="<call>:<name end>:<signal>"
// sends the signal, by number, right after the program's first rename() whose new name
// ends with <name end> (call "rename"), or right after its first fork() in the parent
// (call "fork", name end empty). The call itself goes through unchanged. At that moment,
// before the signal, the shell command OSTREL_MID_RUN_COMMAND is run when it is set (what a
// user does in the folder while the run goes on); signal 0 sends none.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Moment {
  std::string call, name_end;
  int signal = 0;
  bool sent = false;
};

Moment& moment() {
  static Moment m = [] {
    Moment read;
    read.signal = -1;
    const char* text = std::getenv("OSTREL_SIGNAL_MID_RUN");
    if (text == nullptr) return read;
    const std::string value = text;
    const auto first = value.find(':'), second = value.rfind(':');
    if (first == std::string::npos || second == first) return read;
    read.call = value.substr(0, first);
    read.name_end = value.substr(first + 1, second - first - 1);
    read.signal = std::atoi(value.c_str() + second + 1);
    return read;
  }();
  return m;
}

void send_if(const char* call, const char* name) {
  Moment& m = moment();
  if (m.sent || m.signal < 0 || m.call.empty() || m.call != call) return;
  const std::size_t length = std::strlen(name);
  if (m.name_end.size() > length ||
      std::strcmp(name + length - m.name_end.size(), m.name_end.c_str()) != 0)
    return;
  m.sent = true;
  if (const char* command = std::getenv("OSTREL_MID_RUN_COMMAND"); command != nullptr) {
    const std::string preload =
        std::getenv("LD_PRELOAD") != nullptr ? std::getenv("LD_PRELOAD") : "";
    ::unsetenv("LD_PRELOAD");  // the shell is no program under test
    if (std::system(command) != 0) std::fputs("signal_mid_run: the command failed\n", stderr);
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
  }
  if (m.signal == 0) return;
  ::kill(::getpid(), m.signal);
  // Time for the program's signal handling to take its turn, as it would with a user who
  // sends the signal while much of the run is still to come.
  ::usleep(100000);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  const int result = real(from, to);
  if (result == 0) send_if("rename", to);
  return result;
}

extern "C" pid_t fork() {
  using Fork = pid_t (*)();
  static const auto real = reinterpret_cast<Fork>(::dlsym(RTLD_NEXT, "fork"));
  const pid_t child = real();
  if (child > 0) send_if("fork", "");
  return child;
}

// Preloaded into a program under test (LD_PRELOAD) to have it meet the limits of a computer
// at the end of its resources: OSTREL_SCARCE holds one or more of these words, separated
// by blanks:
//   pidfd          pidfd_open() fails with EMFILE, as at the open-file limit (or ENOSYS on
//                  a kernel without process descriptors);
//   threads:<n>    pthread_create() fails with EAGAIN once the process has <n> threads, as
//                  under a cap on a user's processes and threads;
//   spawn:<name>   posix_spawn() and posix_spawnp() of a program whose file name is <name>
//                  fail with EAGAIN, as under such a cap;
//   spawn:<name>@<file>  the same, once <file> exists (a cap lowered during the run).
// Every other call goes through unchanged.
#include <dlfcn.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Shortage {
  bool pidfd = false;
  int most_threads = 0;                                        // 0: no cap
  std::vector<std::pair<std::string, std::string>> unspawned;  // name, file that arms it
};

const Shortage& shortage() {
  static const Shortage read = [] {
    Shortage s;
    const char* text = std::getenv("OSTREL_SCARCE");
    std::istringstream words(text != nullptr ? text : "");
    for (std::string word; words >> word;) {
      if (word == "pidfd") s.pidfd = true;
      if (word.rfind("threads:", 0) == 0) s.most_threads = std::atoi(word.c_str() + 8);
      if (word.rfind("spawn:", 0) == 0) {
        const std::string refused = word.substr(6);
        const auto at = refused.find('@');
        s.unspawned.emplace_back(refused.substr(0, at),
                                 at == std::string::npos ? "" : refused.substr(at + 1));
      }
    }
    return s;
  }();
  return read;
}

int thread_count() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  int count = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "Threads:", 8) == 0) count = std::atoi(line + 8);
  std::fclose(status);
  return count;
}

bool unspawned(const char* program) {
  const char* slash = std::strrchr(program, '/');
  const std::string name = slash != nullptr ? slash + 1 : program;
  for (const auto& [refused, armed_by] : shortage().unspawned)
    if (refused == name && (armed_by.empty() || ::access(armed_by.c_str(), F_OK) == 0)) return true;
  return false;
}

template <typename Call>
Call real(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// Refuses the start of a program named to be refused; starts any other through `symbol`.
int spawn_unless_refused(const char* symbol, pid_t* process, const char* program,
                         const posix_spawn_file_actions_t* actions,
                         const posix_spawnattr_t* attributes, char* const arguments[],
                         char* const environment[]) {
  using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]);
  if (unspawned(program)) return EAGAIN;
  return real<Spawn>(symbol)(process, program, actions, attributes, arguments, environment);
}

}  // namespace

extern "C" int pidfd_open(pid_t process, unsigned int flags) {
  using Open = int (*)(pid_t, unsigned int);
  static const auto next = real<Open>("pidfd_open");
  if (shortage().pidfd) {
    errno = EMFILE;
    return -1;
  }
  return next(process, flags);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = real<Create>("pthread_create");
  if (shortage().most_threads > 0 && thread_count() >= shortage().most_threads) return EAGAIN;
  return next(thread, attributes, routine, argument);
}

extern "C" int posix_spawn(pid_t* process, const char* path,
                           const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const arguments[],
                           char* const environment[]) {
  return spawn_unless_refused("posix_spawn", process, path, actions, attributes, arguments,
                              environment);
}

extern "C" int posix_spawnp(pid_t* process, const char* file,
                            const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attributes, char* const arguments[],
                            char* const environment[]) {
  return spawn_unless_refused("posix_spawnp", process, file, actions, attributes, arguments,
                              environment);
}

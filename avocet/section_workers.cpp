#include "avocet/section_workers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "fileio/run_files.h"
#include "platform/posix/posix_helpers.h"

namespace ostrel::avocet {
namespace {

namespace fs = std::filesystem;

// The counter steps 0, 1, 0, 1 ... as the solver reduces its relaxation factor, so a
// section starts from one of these.
constexpr std::int32_t kStartingCounters[] = {0, 1};
constexpr std::uint32_t kRecordMark = 0x4f535352;
constexpr std::size_t kReadBytes = 1 << 20;

// One result of a section; `results` of them (one per starting counter tried) follow
// one another.
struct RecordHead {
  std::uint32_t mark = kRecordMark;
  std::int32_t section = 0, results = 0, start = 0, gridded = 0, end = 0;
  std::uint32_t values = 0;
};

bool write_all(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = ::write(fd, at, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// A worker's life: its run of sections, in its own folder, written to the pipe. The first
// is gridded from every starting counter; each next one from every counter the results
// so far can leave, which is soon a single one. The worker leaves without running the
// parent's exit handlers or flushing its buffers.
[[noreturn]] void work(const SectionRun& run, int first, int last, int fd, const fs::path& folder) {
  int status = 0;
  try {
    fs::current_path(folder);
    std::vector<std::int32_t> starts(std::begin(kStartingCounters), std::end(kStartingCounters));
    for (int n = first; n <= last && status == 0; ++n) {
      std::vector<std::int32_t> ends;
      for (const std::int32_t start : starts) {
        const SectionOutcome outcome = run.grid(n, start);
        RecordHead head;
        head.section = n;
        head.results = static_cast<std::int32_t>(starts.size());
        head.start = start;
        head.gridded = outcome.gridded ? 1 : 0;
        head.end = outcome.end_counter;
        head.values = static_cast<std::uint32_t>(outcome.values.size());
        if (!write_all(fd, &head, sizeof head) ||
            !write_all(fd, outcome.values.data(), outcome.values.size() * sizeof(float))) {
          status = 1;
          break;
        }
        if (std::find(ends.begin(), ends.end(), outcome.end_counter) == ends.end())
          ends.push_back(outcome.end_counter);
      }
      std::sort(ends.begin(), ends.end());
      starts = std::move(ends);
    }
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}

struct Worker {
  pid_t pid = -1;
  platform::UniqueFd fd;  // the read end of its pipe, until it ends
  bool failed = false;    // what it has not delivered is gridded here
  int first = 0, last = -1;
  fs::path folder;
  std::string received;  // read from the pipe, from `taken` on not used yet
  std::size_t taken = 0;
};

// The workers of one run, a run of sections each; ends and removes them however the run
// ends. Their pipes are all drained as results come, so that none waits for the parent.
class WorkerPool {
 public:
  WorkerPool(const SectionRun& run, int count) {
    const int sections = run.count - 1;
    const int each = (sections + count - 1) / count;
    for (int first = 1; first <= sections; first += each) {
      Worker& worker = workers_.emplace_back();
      worker.first = first;
      worker.last = std::min(sections, first + each - 1);
      worker.failed = true;
      // The run's record removes the folder (and ends the worker) when the run is stopped.
      try {
        worker.folder = run_record::make_temporary_folder("avocet-sections-");
      } catch (const std::exception&) {
        continue;  // the sections are gridded here
      }
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) continue;
      platform::UniqueFd read_end(ends[0]), write_end(ends[1]);
      ::fcntl(write_end.get(), F_SETPIPE_SZ, static_cast<int>(kReadBytes));
      const pid_t pid = run_record::fork_process();
      if (pid == 0) {
        for (Worker& other : workers_) other.fd.reset();
        read_end.reset();
        work(run, worker.first, worker.last, write_end.get(), worker.folder);
      }
      write_end.reset();
      if (pid < 0) continue;
      worker.pid = pid;
      worker.fd = std::move(read_end);
      worker.failed = false;
      started_ = true;
    }
  }
  ~WorkerPool() {
    for (Worker& worker : workers_) {
      stop(worker);
      if (worker.pid > 0) {
        int status = 0;
        while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        run_record::ended_process(worker.pid);
      }
      if (!worker.folder.empty()) run_record::remove_temporary_folder(worker.folder);
    }
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  bool started() const { return started_; }

  // Section n's outcome from `start`, when its worker delivers its results and has tried
  // that counter.
  std::optional<SectionOutcome> outcome(int n, std::size_t values, std::int32_t start) {
    Worker* owner = nullptr;
    for (Worker& worker : workers_)
      if (n >= worker.first && n <= worker.last) owner = &worker;
    if (owner == nullptr || owner->failed) return std::nullopt;
    std::optional<SectionOutcome> chosen;
    std::int32_t results = 1;
    for (std::int32_t r = 0; r < results; ++r) {
      RecordHead head;
      if (!take(*owner, &head, sizeof head) || head.mark != kRecordMark || head.section != n ||
          head.results < 1 || head.results > 2 || (r > 0 && head.results != results) ||
          head.values != values || (head.gridded != 0 && head.gridded != 1)) {
        fail(*owner);
        return std::nullopt;
      }
      results = head.results;
      SectionOutcome received;
      received.values.resize(values);
      if (!take(*owner, received.values.data(), values * sizeof(float))) {
        fail(*owner);
        return std::nullopt;
      }
      received.gridded = head.gridded == 1;
      received.end_counter = head.end;
      if (head.start == start) chosen = std::move(received);
    }
    return chosen;
  }

 private:
  // Copies the next `size` bytes of the worker's results, reading every pipe meanwhile.
  bool take(Worker& worker, void* data, std::size_t size) {
    while (worker.received.size() - worker.taken < size) {
      if (!worker.fd || !read_some()) return false;
    }
    std::memcpy(data, worker.received.data() + worker.taken, size);
    worker.taken += size;
    if (worker.taken > kReadBytes && worker.taken * 2 > worker.received.size()) {
      worker.received.erase(0, worker.taken);
      worker.taken = 0;
    }
    return true;
  }

  // Waits for any pipe to have bytes or end, and reads what is there.
  bool read_some() {
    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    for (Worker& worker : workers_)
      if (worker.fd) {
        polled.push_back({worker.fd.get(), POLLIN, 0});
        owners.push_back(&worker);
      }
    if (polled.empty()) return false;
    if (::poll(polled.data(), polled.size(), -1) < 0) return errno == EINTR;
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Worker& worker = *owners[p];
      const ssize_t done = ::read(worker.fd.get(), chunk_.data(), chunk_.size());
      if (done > 0) worker.received.append(chunk_.data(), static_cast<std::size_t>(done));
      if (done == 0 || (done < 0 && errno != EINTR && errno != EAGAIN)) worker.fd.reset();
    }
    return true;
  }

  void fail(Worker& worker) {
    worker.failed = true;
    stop(worker);
    worker.received = {};
  }

  // Stops a worker whose results are no longer read.
  static void stop(Worker& worker) {
    worker.fd.reset();
    if (worker.pid > 0) ::kill(worker.pid, SIGKILL);
  }

  std::vector<Worker> workers_;
  std::vector<char> chunk_ = std::vector<char>(kReadBytes);
  bool started_ = false;
};

void run_in_order(const SectionRun& run, std::int32_t& solver_counter) {
  for (int n = 1; n <= run.count; ++n) {
    run.begin(n);
    const SectionOutcome outcome = run.grid(n, solver_counter);
    solver_counter = outcome.end_counter;
    run.finish(n, outcome);
  }
}

}  // namespace

int section_workers(int sections) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int processors = 1;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = CPU_COUNT(&set);
  return std::max(1, std::min(processors, sections));
}

void run_sections(const SectionRun& run, int workers, std::int32_t& solver_counter) {
  // The last section is the parent's own; one worker would only add work.
  workers = std::min(workers, run.count - 1);
  if (workers < 2) return run_in_order(run, solver_counter);
  WorkerPool pool(run, workers);
  if (!pool.started()) return run_in_order(run, solver_counter);
  for (int n = 1; n <= run.count; ++n) {
    run.begin(n);
    std::optional<SectionOutcome> outcome;
    if (n < run.count) outcome = pool.outcome(n, run.values, solver_counter);
    if (!outcome) outcome = run.grid(n, solver_counter);
    solver_counter = outcome->end_counter;
    run.finish(n, *outcome);
  }
}

}  // namespace ostrel::avocet

// The message of a process or thread that cannot be started names the limit that was
// reached: a control group's pids.max (read from a tree of its own here, and from a real
// group where this computer lets the test make one), or the user's ulimit -u.
#include "platform/posix/process_shortage.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/pids_group.h"
#include "support/resource_limit.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
namespace fs = std::filesystem;

namespace {

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Writes a group's pids.max and pids.current under the tree.
void write_group(const fs::path& folder, std::string_view most, std::string_view current) {
  fs::create_directories(folder);
  write_file(folder / "pids.max", std::string(most) + "\n");
  write_file(folder / "pids.current", std::string(current) + "\n");
}

std::string group_text(const fs::path& limit_file, int most, int in_use) {
  return "may hold at most " + std::to_string(most) + " processes and threads at once (" +
         limit_file.string() + ", " + std::to_string(in_use) +
         " in use; it is raised by writing a larger number into that file";
}

constexpr std::string_view kNoneToSpare =
    "no further process or thread can be started (Resource temporarily unavailable): ";

}  // namespace

TEST(ProcessShortage, NamesTheLimitThatWasReached) {
  ScratchFolder tree;
  const fs::path root = tree / "cgroup";
  // A user's limit far from reached, so that only a full group can be the cause; the test
  // starts no thread while it holds.
  const ScopedResourceLimit user_limit(RLIMIT_NPROC, 4000);
  const std::string user_text =
      "this user may run at most 4000 processes and threads at once "
      "(ulimit -u)";
  struct Case {
    const char* name;
    std::string groups;  // the program's list of its groups
    void (*make)(const fs::path& root);
    std::string named;  // what the message must name
  };
  const Case cases[] = {
      {"a unified group whose parent is full", "0::/jobs/run\n",
       [](const fs::path& r) {
         write_group(r / "jobs", "150", "150");
         write_group(r / "jobs" / "run", "max", "40");
       },
       group_text(root / "jobs" / "pids.max", 150, 150)},
      {"the older pids hierarchy", "12:pids:/node/x\n4:memory:/m\n1:name=systemd:/\n0::/\n",
       [](const fs::path& r) {
         write_group(r / "pids" / "node" / "x", "450", "450");
         write_group(r / "pids" / "node", "max", "450");
       },
       group_text(root / "pids" / "node" / "x" / "pids.max", 450, 450)},
      {"a group far from full", "0::/jobs\n",
       [](const fs::path& r) { write_group(r / "jobs", "450", "12"); }, user_text},
      {"no group limit at all", "0::/jobs\n",
       [](const fs::path& r) { write_group(r / "jobs", "max", "12"); }, user_text},
      // A group that refused a start, whose processes ended before the refusal is read: its
      // pids.events counts the refusal.
      {"an older pids group that refused, with room again", "8:pids:/slurm/job_7\n0::/\n",
       [](const fs::path& r) {
         write_group(r / "pids" / "slurm" / "job_7", "72", "69");
         write_file(r / "pids" / "slurm" / "job_7" / "pids.events", "max 3\n");
         write_group(r / "pids" / "slurm", "max", "69");
       },
       group_text(root / "pids" / "slurm" / "job_7" / "pids.max", 72, 69)},
      {"a unified group that refused, with room again", "0::/jobs/run\n",
       [](const fs::path& r) {
         write_group(r / "jobs" / "run", "96", "90");
         write_file(r / "jobs" / "run" / "pids.events", "max 1\n");
       },
       group_text(root / "jobs" / "run" / "pids.max", 96, 90)},
      // Its refusals were counted at the last look and have not grown since.
      {"an older pids group that refused nothing since", "8:pids:/slurm/job_7\n0::/\n",
       [](const fs::path& r) {
         write_group(r / "pids" / "slurm" / "job_7", "72", "69");
         write_file(r / "pids" / "slurm" / "job_7" / "pids.events", "max 3\n");
       },
       user_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    c.make(root);
    write_file(tree / "cgroup.list", c.groups);
    const std::string text = process_shortage_text(EAGAIN, {tree / "cgroup.list", root});
    EXPECT_EQ(text.rfind(kNoneToSpare, 0), 0u) << text;
    EXPECT_TRUE(holds(text, c.named)) << text;
    // Only the limit reached is named.
    EXPECT_EQ(holds(text, "ulimit -u"), c.named == user_text) << text;
  }
}

namespace {

void* wait_for_end(void* descriptor) {
  char byte = 0;
  [[maybe_unused]] const auto read = ::read(*static_cast<int*>(descriptor), &byte, 1);
  return nullptr;
}

}  // namespace

// A child moved into a group of 8 starts threads until none more can be, and tells what the
// message names.
TEST(ProcessShortage, AFullControlGroupIsNamedByARealProgram) {
  const PidsGroup group(8);
  if (!group.made()) GTEST_SKIP() << "no pids control group can be made here";
  int go[2];
  int told[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(told), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) ::_exit(2);
    int error = 0;
    for (int started = 0; started < 64 && error == 0; ++started) {
      pthread_t thread;
      error = ::pthread_create(&thread, nullptr, wait_for_end, &go[0]);
    }
    const std::string text = error == EAGAIN ? process_shortage_text(error) : "no shortage met";
    [[maybe_unused]] const auto written = ::write(told[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(told[1]);
  group.take(child);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(told[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(go[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(go[0]);
  ::close(told[0]);
  EXPECT_TRUE(holds(text, group_text(group.folder() / "pids.max", 8, 8))) << text;
  EXPECT_FALSE(holds(text, "ulimit -u")) << text;
}

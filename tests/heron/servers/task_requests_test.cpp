// The request texts Heron sends to a task server and its judgement of the replies to the
// pipe-count request and to a task's start.
#include "heron/servers/task_requests.h"

#include <gtest/gtest.h>

using namespace ostrel::heron;

// The listing command appends "*.*" and "dir.lst" directly to the folder, so the folder keeps its
// trailing backslash. The task command appends only when the last argument is nonzero, adding
// OMP_NUM_THREADS with that count; 0 leaves it out.
TEST(TaskRequests, ComposesTheListingAndTaskCommands) {
  EXPECT_EQ(listing_command("C:\\temp\\inv_temp\\Job_000001\\"),
            "dir C:\\temp\\inv_temp\\Job_000001\\*.* > C:\\temp\\inv_temp\\Job_000001\\dir.lst");
  EXPECT_EQ(task_command("\\\\HOST\\C\\temp\\Job_7\\", "corvex_cluster.dat", 3, 21, 30, 0),
            "pelorus_cluster_task \\\\HOST\\C\\temp\\Job_7\\corvex_cluster.dat 3 21 30");
  EXPECT_EQ(task_command("C:\\t\\Job_7\\", "c.dat", 10, 91, 103, 8),
            "pelorus_cluster_task C:\\t\\Job_7\\c.dat 10 91 103 OMP_NUM_THREADS=8");
}

// With a minimum of 3, a reply passes only if it starts with "Server:" in that exact case and its
// "Max pipes:" is followed by a number of at least 3. Thus 2, a missing count or a word all fail.
TEST(TaskRequests, JudgesPipeCountReplies) {
  const std::pair<std::string, bool> cases[] = {
      {"Server: Sluice1 Max pipes: 4", true},
      {"Server: Sluice1 Max pipes: 3", true},
      {"Server: Sluice1 Max pipes: 2", false},
      {"Server: Sluice1 Max pipes: 255", true},
      {"server: Sluice1 Max pipes: 4", false},
      {"Server: Sluice1", false},
      {"Server: Sluice1 Max pipes:", false},
      {"Server: Sluice1 Max pipes: four", false},
      {"Error", false},
      {"", false},
  };
  for (const auto& [reply, passes] : cases) EXPECT_EQ(pipe_count_passes(reply, 3), passes) << reply;
}

// Only "OK" with spaces, CR or LF around it counts as started; a tab or a NUL makes it unclear.
// Refused needs one of the server's known refusal texts; a cannot-start for another program, or
// one broken by a line end, stays unclear.
TEST(TaskRequests, JudgesWhatAServerSaysOfATask) {
  using enum StartReply;
  const std::pair<std::string, StartReply> starts[] = {
      {"OK", started},
      {"OK\r\n", started},
      {" \r\n OK \n", started},
      {"Error", refused},
      {"cannot start 'pelorus_cluster_task': No such file or directory", refused},
      {"cannot start 'pelorus_cluster_task': Permission denied", refused},
      {"the caller has gone: the task is not started", refused},
      {"only pelorus_cluster_task may be started", refused},
      {"the request holds a control character", refused},
      {"the request has a double quote without its partner", refused},
      // Bent replies leave open whether the task started.
      {"", unclear},
      {"ok", unclear},
      {"O K", unclear},
      {"OK\t", unclear},
      {std::string("O\0\0\0\0\0K", 7), unclear},
      {std::string("OK\0", 3), unclear},
      {std::string("Error\0", 6), unclear},
      {"cannot start 'pelorus_cluster_task'\r\n: No such file", unclear},
      {"cannot start 'sh': No such file or directory", unclear},
      {"Request failed", unclear},
      {"std::bad_alloc", unclear},
  };
  for (const auto& [reply, said] : starts) {
    EXPECT_EQ(read_start_reply(reply), said) << testing::PrintToString(reply);
  }
  // The state and stop requests are the task's own command behind a fixed prefix, so the server
  // can match them to the task it started.
  EXPECT_EQ(task_state_request("pelorus_cluster_task /w/c.dat 3 21 30"),
            "Task state: pelorus_cluster_task /w/c.dat 3 21 30");
  EXPECT_EQ(task_stop_request("pelorus_cluster_task /w/c.dat 3 21 30"),
            "Stop task: pelorus_cluster_task /w/c.dat 3 21 30");
}

// A batch run over a long list of servers that cannot be reached: a stand-in ssh that
// fails after a short while, saying so on its standard error as ssh does. The set-up opens
// only as many connections at once as the setting allows, and what each ssh says reaches the
// run's notes and messages under the server it belongs to, never Heron's standard error raw.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/settings_store.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// Records "start <pid>" and "end <pid>" around its short life, and fails as ssh does for a
// name it cannot resolve; one computer's ssh also prints escape characters.
std::string unreachable_ssh(const fs::path& record) {
  return "#!/bin/sh\n"
         "echo \"start $$\" >> '" +
         record.string() +
         "'\n"
         "while [ \"$#\" -gt 0 ] && [ \"$1\" != \"--\" ]; do shift; done\n"
         "sleep 0.05\n"
         "[ \"$2\" = nohost007 ] && printf 'ssh: \\033[31mred\\033[0m\\n' >&2\n"
         "echo \"ssh: Could not resolve hostname $2: Name or service not known\" >&2\n"
         "echo \"end $$\" >> '" +
         record.string() +
         "'\n"
         "exit 255\n";
}

// Returns the most stand-ins alive at once, by their start and end lines in order.
int most_at_once(const std::vector<std::string>& record) {
  int alive = 0;
  int most = 0;
  for (const auto& line : record) {
    alive += line.rfind("start ", 0) == 0 ? 1 : line.rfind("end ", 0) == 0 ? -1 : 0;
    most = std::max(most, alive);
  }
  return most;
}

std::string host_name(int i) {
  std::string digits = std::to_string(i);
  return "nohost" + std::string(3 - digits.size(), '0') + digits;
}

TEST(HeronBatchServers, ManyUnreachableServersAreOpenedAFewAtATimeAndTheirSshLinesNamed) {
  const Watchdog watchdog(540s);
  LocalCluster cluster;
  const fs::path record = cluster.root() / "ssh.record";
  write_file(cluster.root() / "bin" / "ssh", unreachable_ssh(record));
  constexpr int kServers = 240;
  std::string list;
  for (int i = 1; i <= kServers; ++i) list += (i > 1 ? "\r\n" : "") + host_name(i);
  write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  {
    const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
    save_setting("ClusterWaits", "ConnectionsAtOnce", "12");
    save_setting("ClusterWaits", "PipeRetry", "50");
  }
  const BatchOutcome heron = run_heron_batch(cluster, list, 450s);
  ASSERT_TRUE(heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(heron.status, 1);

  const auto started = file_lines(record);
  EXPECT_EQ(count_holding(started, "start "), 5 * kServers);  // five tries each
  const int most = most_at_once(started);
  EXPECT_LE(most, 12);
  EXPECT_GE(most, 1);

  const auto errors = file_lines(cluster.root() / "heron.err");
  EXPECT_EQ(count_holding(errors, "Setup appears to be correct, but no task servers were opened"),
            1);
  const auto info = file_lines(cluster.inversion() / "pelorus_cluster_init_000007.info");
  for (int i = 1; i <= kServers; ++i) {
    const std::string host = host_name(i);
    const std::string said =
        host + ": ssh: Could not resolve hostname " + host + ": Name or service not known";
    SCOPED_TRACE(host);
    // Said once for each server, though each of its five tries said it.
    EXPECT_EQ(count_ending(info, said), 1);
    EXPECT_EQ(count_ending(errors, "heron: " + said), 1);
  }
  EXPECT_EQ(count_ending(info, "nohost007: ssh: \\x1B[31mred\\x1B[0m"), 1);
  for (const auto& line : errors) {
    EXPECT_NE(line.rfind("ssh:", 0), 0u) << "a raw line of ssh: " << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
}

}  // namespace

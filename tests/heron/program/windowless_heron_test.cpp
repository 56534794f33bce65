// Heron and its task servers where there is no display (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM), as on a cluster's nodes: a batch run goes on without windows, with the
// matrix, messages and exit status of a run with them, and a start that needs a person ends
// by itself with one line that says what it lacks.
#include <gtest/gtest.h>

#include "common/settings_store.h"
#include "tests/heron/program/cluster_run_support.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// What a batch run over two task servers left: Heron's outcome with its message lines (the
// cluster's own folder written "<root>"), the matrix and the task servers' standard error.
struct SeenRun {
  BatchOutcome heron;
  std::vector<std::string> messages;
  std::string matrix;
  std::vector<std::string> server_errors;
  std::string stored_server_list;  // as the run stored it back
};

std::string with_root_named(std::string text, const std::string& root) {
  for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    text.replace(at, root.size(), "<root>");
  }
  return text;
}

// Runs a batch over alpha (2 slots) and beta (2 slots), every program with `display`. The
// inversion folder has its Pelorus input file unless `without_input`.
SeenRun run_over_two_servers(Display display, bool without_input = false) {
  LocalCluster cluster;
  cluster.start_task_server("alpha", {}, display);
  cluster.start_task_server("beta", {}, display);
  if (!without_input) write_file(cluster.inversion() / "pelorus.inp", "ndata 103\n");
  SeenRun seen;
  // Its lines ended as a settings file written by hand may end them.
  seen.heron = run_heron_batch(cluster, "alpha/2/8\nbeta/2", 300s, "10", display);
  // Only Heron's own lines: a window's toolkit may add notes of its own.
  for (const auto& line : file_lines(cluster.root() / "heron.err")) {
    if (line.starts_with("heron: ")) {
      seen.messages.push_back(with_root_named(line, cluster.root().string()));
    }
  }
  std::error_code error;
  if (std::filesystem::exists(cluster.inversion() / "corvex.mtx", error)) {
    seen.matrix = read_file(cluster.inversion() / "corvex.mtx");
  }
  for (const char* host : {"alpha", "beta"}) {
    seen.server_errors.push_back(read_file(cluster.server_errors(host)));
  }
  const ScopedEnvironment settings({{"XDG_CONFIG_HOME", cluster.config("heron").string()}});
  seen.stored_server_list = get_setting("ClusterController", "ServerList");
  return seen;
}

TEST(HeronWithoutDisplay, BatchRunOverTwoTaskServersGivesTheMatrixOfARunWithADisplay) {
  const Watchdog watchdog(720s);
  const SeenRun shown = run_over_two_servers(Display::offscreen);
  ASSERT_EQ(shown.heron.status, 0) << shown.heron.errors;
  ASSERT_FALSE(shown.matrix.empty());

  const SeenRun headless = run_over_two_servers(Display::none);
  ASSERT_TRUE(headless.heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(headless.heron.status, 0) << headless.heron.errors;
  EXPECT_EQ(headless.matrix, shown.matrix);
  EXPECT_EQ(headless.messages, shown.messages);
  EXPECT_EQ(headless.stored_server_list, shown.stored_server_list);
  // Each task server logs what it does where an operator reads it.
  for (const std::string& errors : headless.server_errors) {
    EXPECT_NE(errors.find("Pelorus Cluster Server @ "), std::string::npos) << errors;
    EXPECT_NE(errors.find("Listening: MaxClients=4, MaxRequest=1024, MaxResponse=20000\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(" pelorus_cluster_task "), std::string::npos) << errors;
  }
}

TEST(HeronWithoutDisplay, BatchRunWhoseSetUpStopsEndsWithTheMessageAndStatusOfARunWithADisplay) {
  const Watchdog watchdog(360s);
  const SeenRun shown = run_over_two_servers(Display::offscreen, true);
  ASSERT_TRUE(shown.heron.ended);
  ASSERT_EQ(shown.heron.status, 1);
  ASSERT_FALSE(shown.messages.empty()) << shown.heron.errors;

  const SeenRun headless = run_over_two_servers(Display::none, true);
  ASSERT_TRUE(headless.heron.ended) << "Heron did not end by itself";
  EXPECT_EQ(headless.heron.status, 1) << headless.heron.errors;
  EXPECT_EQ(headless.messages, shown.messages);
}

TEST(HeronWithoutDisplay, StartThatNeedsAPersonEndsWithOneLineSayingWhatItLacks) {
  const Watchdog watchdog(180s);
  const ScratchFolder root;
  const auto folder = root / "inv";
  std::filesystem::create_directories(folder);
  ScopedEnvironment environment({{"XDG_CONFIG_HOME", (root / "config").string()},
                                 {"XDG_RUNTIME_DIR", (root / "runtime").string()}});
  choose_display(environment, Display::none);
  const std::string settings_file = (root / "config/Ostrel/settings.ini").string();
  const struct {
    std::vector<std::string> arguments;
    bool stored;
    std::string line;
  } cases[] = {
      {{},
       true,
       "heron: there is no display for Heron's window: start it where there is one, or give it "
       "an inversion folder (heron FOLDER) to run the cluster run without the window, with the "
       "run settings stored\n"},
      {{folder.string()},
       false,
       "heron: the run settings are not stored, and there is no display for Heron's window to "
       "enter them: store them with a \"Test Cluster Setup\" in the window where there is a "
       "display (or as ServerList, WorkDrive and WorkFolder in the section \"ClusterController\" "
       "of " +
           settings_file + "), then start heron FOLDER again\n"},
      {{"\"" + folder.string()},
       true,
       "heron: An error occurred while starting the program: the folder's closing double quote "
       "is missing\n"},
      {{(folder / "gone").string()},
       true,
       "heron: there is no folder '" + (folder / "gone").string() +
           "' to run, and no display for Heron's window\n"},
  };
  for (const auto& [arguments, stored, line] : cases) {
    std::filesystem::remove_all(root / "config");
    if (stored) {
      save_setting("ClusterController", "ServerList", "alpha/2");
      save_setting("ClusterController", "WorkDrive", "C");
      save_setting("ClusterController", "WorkFolder", "\\temp\\inv_temp");
    }
    const ProgramResult heron = run_program(program_path("heron"), arguments);
    EXPECT_EQ(heron.signal, 0) << line;
    EXPECT_EQ(heron.exit_code, 1) << line;
    EXPECT_EQ(heron.err, line);
  }
  // Nothing was made in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace

// What a run does with files it cannot write: a log gives one message in the window's list
// and the run goes on to its end; the semaphore template, which every task start copies,
// fails its set-up step.
#include <sys/stat.h>

#include "heron/run_file_names.h"
#include "tests/heron/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

struct UnwritableLog {
  const char* name;
  std::string file;  // in the inversion folder
  bool pipe;         // a named pipe, which a batch run once waited on for ever; else a folder
  bool batch;
  std::string cause;
};

TEST_F(HeronRun, ALogThatCannotBeWrittenIsShownOnceAndTheRunGoesOn) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const std::string process = "pelorus_job_000003_process.log";
  const std::string info = info_file_name("000003");
  const UnwritableLog cases[] = {
      {"process log in a folder's place", process, false, false, "create"},
      {"process log a named pipe", process, true, true, "write"},
      {"info file in a folder's place", info, false, false, "create"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_earlier_jobs();
    const fs::path file = inversion() / c.file;
    fs::remove(file);  // the info file of the case before
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_directory(file);
    }
    starter.requests.clear();
    forget_assemblies();
    fs::remove(inversion() / "corvex.mtx");
    fs::remove(inversion() / "pelorus_job_000003_assembly.dat");
    view.messages.clear();
    view.ends.clear();

    start(1, c.batch);
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_TRUE(run_to_end());
    EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
    const std::string reason = c.pipe ? "it is not a regular file" : "Is a directory";
    EXPECT_EQ(view.messages, Lines{"The run goes on without this log: cannot " + c.cause + " '" +
                                   file.string() + "': " + reason});
    if (c.batch) {
      EXPECT_EQ(view.ends, std::vector<int>{0});  // a log is no failure of the run
    }
    // The other log is whole.
    if (c.file == info) {
      EXPECT_TRUE(process_log().back().ends_with(" Pelorus Cluster ended"));
    } else {
      const std::string notes = read_file(inversion() / info);
      EXPECT_TRUE(notes.starts_with("Gantry_Controller info V1.1\r\n")) << notes;
      EXPECT_NE(notes.find("\r\n\r\nTotal Time Servers: "), std::string::npos) << notes;
    }
    fs::remove(file);
  }
}

TEST_F(HeronRun, ASemaphoreTemplateThatCannotBeMadeFailsItsSetUpStep) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const fs::path semaphore = inversion() / job_semaphore_name("3");
  fs::create_symlink(inversion() / "no such folder" / "job.sem", semaphore);
  start();
  EXPECT_EQ(prompt().texts(),
            Lines{"An error occurred while setting up the cluster run: cannot create '" +
                  semaphore.string() +
                  "': No such file or directory at stage 26 while performing action: Set up the "
                  "server list"});
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_TRUE(starter.sent("pelorus_cluster_task").empty());
  EXPECT_TRUE(view.messages.empty());
}

}  // namespace

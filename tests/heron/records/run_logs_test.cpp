// What a run does with files it cannot write: a log (or the run record) gives one message in
// the window's list and the run goes on to its end, and so do settings that cannot be stored;
// the semaphore template, which every task start copies, fails its set-up step. None is ever
// written through a link or waited on.
#include <sys/stat.h>
#include <unistd.h>

#include "common/settings_store.h"
#include "heron/records/run_file_names.h"
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

enum class InPlace { folder, pipe, link, link_to_nothing };

struct UnwritableLog {
  const char* name;
  std::string file;  // in the inversion folder
  InPlace in_place;  // a named pipe once held a batch run for ever; a link was written through
  bool batch;
  std::string refusal;
};

TEST_F(HeronRun, ALogThatCannotBeWrittenIsShownOnceAndTheRunGoesOn) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const std::string process = "pelorus_job_000003_process.log";
  const std::string info = info_file_name("000003");
  const fs::path elsewhere = root / "elsewhere.txt";
  const UnwritableLog cases[] = {
      {"process log in a folder's place", process, InPlace::folder, false,
       "it is a folder, not a plain file"},
      {"process log a named pipe", process, InPlace::pipe, true,
       "it is a named pipe (FIFO), not a plain file"},
      {"process log a link to another file", process, InPlace::link, true,
       "it is a symbolic link, not a plain file"},
      {"info file in a folder's place", info, InPlace::folder, false,
       "it is a folder, not a plain file"},
      // (Only a plain file counts as an earlier job's: a link stands in the run's way.)
      {"info file a link to another file", info, InPlace::link, false,
       "it is a symbolic link, not a plain file"},
      {"info file a link to a file not there", info, InPlace::link_to_nothing, false,
       "it is a symbolic link, not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    forget_earlier_jobs();
    const fs::path file = inversion() / c.file;
    fs::remove(file);  // the info file of the case before
    write_file(elsewhere, "not Heron's\n");
    switch (c.in_place) {
      case InPlace::pipe:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
      case InPlace::folder:
        fs::create_directory(file);
        break;
      case InPlace::link:
        fs::create_symlink(elsewhere, file);
        break;
      case InPlace::link_to_nothing:
        fs::create_symlink(root / "made_elsewhere", file);
        break;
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
    EXPECT_EQ(view.messages, Lines{"The run goes on without this log: cannot write '" +
                                   file.string() + "': " + c.refusal});
    EXPECT_EQ(read_file(elsewhere), "not Heron's\n");
    EXPECT_FALSE(fs::exists(root / "made_elsewhere"));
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

// The run record is written through no link and waited on in no pipe: a link planted in its
// place, to another file (run as root, to a system file), or a named pipe, is refused at once
// and the file the link names stays as it is.
TEST_F(HeronRun, ARunRecordInALinksOrAPipesPlaceIsRefusedAtOnce) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const fs::path elsewhere = root / "passwd";
  write_file(elsewhere, "root:x:0:0::/root:/bin/sh\n");
  const fs::path record = inversion() / "Pelorus_cluster_run.lst";
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link");
    forget_earlier_jobs();
    fs::remove(record);
    if (pipe) {
      ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    } else {
      fs::create_symlink(elsewhere, record);
    }
    view.messages.clear();
    view.ends.clear();
    starter.requests.clear();
    forget_assemblies();
    fs::remove(inversion() / "corvex.mtx");
    fs::remove(inversion() / "pelorus_job_000003_assembly.dat");
    ::alarm(20);  // a pipe waited on fails the test instead of holding it
    start(1, true);
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_TRUE(run_to_end());
    ::alarm(0);
    EXPECT_EQ(view.messages,
              Lines{"The run goes on without its run record: cannot write '" + record.string() +
                    "': it is " + (pipe ? "a named pipe (FIFO)" : "a symbolic link") +
                    ", not a plain file"});
    EXPECT_EQ(view.ends, std::vector<int>{0});
    EXPECT_EQ(read_file(elsewhere), "root:x:0:0::/root:/bin/sh\n");
    EXPECT_TRUE(pipe ? fs::is_fifo(record) : fs::is_symlink(record));  // not Heron's to remove
  }
}

TEST_F(HeronRun, ASemaphoreTemplateThatCannotBeMadeFailsItsSetUpStep) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const fs::path semaphore = inversion() / job_semaphore_name("3");
  // A link to a file that is not there: making the template through it would make that file.
  fs::create_symlink(root / "made_elsewhere", semaphore);
  start();
  EXPECT_EQ(prompt().texts(),
            Lines{"An error occurred while setting up the cluster run: cannot write '" +
                  semaphore.string() +
                  "': it is a symbolic link, not a plain file at stage 26 while performing "
                  "action: Set up the server list"});
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_FALSE(fs::exists(root / "made_elsewhere"));
  EXPECT_TRUE(starter.sent("pelorus_cluster_task").empty());
  EXPECT_TRUE(view.messages.empty());
}

// Settings that cannot be stored (a home mounted read-only) lose the run nothing: a batch
// run reads them from the store, and a set-up takes the next job number that this folder has
// not used, whatever the store says. The run goes on, saying once why they were not stored.
TEST_F(HeronRun, SettingsThatCannotBeStoredAreSaidOnceAndTheRunGoesOn) {
  write_file(inversion() / "pelorus.inp", "ndata 103\n");
  const SettingsStore store;
  const std::string stored_job = store.get("ClusterController", "JobID");
  // A lock that is a folder refuses every save, also to root.
  const fs::path lock = store.file().string() + ".lock";
  fs::remove(lock);  // the plain lock an earlier test of this process saved through
  fs::create_directories(lock);
  const struct Removed {
    fs::path path;
    ~Removed() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } lock_removed_at_end{lock};
  const std::string said = "The settings were not stored in " + store.file().string() +
                           ", and the run goes on without them: cannot open the settings lock '" +
                           lock.string() + "': Is a directory";

  start(0);  // "Test Cluster Setup" in the window: its message box, then the outcome
  const Lines tested = {"The settings were not stored in " + store.file().string() +
                            ": cannot open the settings lock '" + lock.string() +
                            "': Is a directory",
                        "Setup appears to be correct"};
  EXPECT_EQ(prompt().texts(), tested);
  prompt().clear();
  start();  // "Start Cluster Run"
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_EQ(prompt().texts(), Lines{said});
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.field(RunField::tasks_assembled), "10");

  // A batch run says it once on its standard error and ends well; it is job 5, as jobs 3 and
  // 4 were run in this folder, and the store keeps the job it held before.
  prompt().clear();
  view.ends.clear();
  forget_assemblies();
  starter.requests.clear();
  fs::remove(inversion() / "corvex.mtx");
  fs::remove(assembly_file());
  testing::internal::CaptureStderr();
  start(1, true);
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run.phase(), RunPhase::running) << errors;
  EXPECT_TRUE(prompt().entries().empty());
  EXPECT_NE(errors.find("heron: " + said + "\n"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("The settings were not stored"),
            errors.rfind("The settings were not stored"));
  EXPECT_EQ(state.settings.job_text, "000005");
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.ends, std::vector<int>{0});
  const std::string notes = read_file(inversion() / info_file_name("000005"));
  EXPECT_NE(notes.find("\r\n" + said + "\r\n"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("Settings saved"), std::string::npos) << notes;
  EXPECT_EQ(store.get("ClusterController", "JobID"), stored_job);
}

}  // namespace

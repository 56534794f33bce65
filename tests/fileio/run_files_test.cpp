#include "fileio/run_files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "fileio/byte_file.h"
#include "fileio/file_copy.h"
#include "fileio/file_error.h"
#include "fileio/folder_hold.h"
#include "fileio/output_file.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScratchFolder;
using test::write_file;

void write_whole(const fs::path& path, std::string_view bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

// One run over a folder that holds an earlier run's files and a note of the user's: it
// replaces one file, writes another in place, removes one, makes a file and a folder with a
// file in it, removes a folder of an earlier run, leaves one output half-written, and the user
// appends to the note meanwhile.
void run_over(const fs::path& out, bool keep, std::optional<OutputFile>& unfinished) {
  RunFiles run;
  run.spare(out / "run.log");
  write_whole(out / "run.log", "why\n");
  write_whole(out / "model", "new model\n");
  {
    ByteFile grid(out / "grid", ByteFile::Mode::create);
    grid.write("new grid", 8);
  }
  run_record::remove_file(out / "old.mtx");
  run_record::remove_folder(out / "tile0201");
  write_whole(out / "new.dat", "new\n");
  ASSERT_TRUE(RunFiles::make_folder(out / "tile0101"));
  write_whole(out / "tile0101" / "mesh", "tile mesh\n");
  unfinished.emplace(out / "half");
  unfinished->write("half");
  unfinished->flush();
  write_file(out / "note.txt", "mine, and more");  // the user's, not the run's
  if (keep) run.keep();
}

TEST(RunFiles, AFailedRunLeavesTheFolderAsItWasAndAGoodOneKeepsOnlyItsFiles) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "failed");
    ScratchFolder scratch;
    const fs::path out = scratch / "out";
    fs::create_directory(out);
    write_file(out / "model", "old model\n");
    write_file(out / "grid", "old grid");
    write_file(out / "old.mtx", "matrix");
    fs::create_directory(out / "tile0201");
    write_file(out / "tile0201" / "mesh", "earlier tile mesh\n");
    write_file(out / "run.log", "older log\n");
    write_file(out / "note.txt", "mine");
    std::map<std::string, std::string> before = test::folder_tree(out);
    before["note.txt"] = "mine, and more";
    before["run.log"] = "why\n";  // the log that says why stays however the run ends

    std::optional<OutputFile> unfinished;
    run_over(out, keep, unfinished);
    unfinished.reset();
    if (!keep) {
      EXPECT_EQ(test::folder_tree(out), before);
      continue;
    }
    EXPECT_EQ(test::folder_tree(out),
              (std::map<std::string, std::string>{{"grid", "new grid"},
                                                  {"model", "new model\n"},
                                                  {"new.dat", "new\n"},
                                                  {"note.txt", "mine, and more"},
                                                  {"run.log", "why\n"},
                                                  {"tile0101", "/"},
                                                  {"tile0101/mesh", "tile mesh\n"}}));
  }
}

TEST(RunFiles, AFileWrittenTwiceInOneRunIsPutBackAsItWasBeforeTheRun) {
  ScratchFolder scratch;
  write_file(scratch / "topo.grd", "before");
  {
    RunFiles run;
    write_whole(scratch / "topo.grd", "first");
    ByteFile again(scratch / "topo.grd", ByteFile::Mode::read_write);
    again.write("second", 6);
  }
  EXPECT_EQ(test::folder_tree(scratch.path()),
            (std::map<std::string, std::string>{{"topo.grd", "before"}}));
}

TEST(RunFiles, TemporaryFoldersAndProcessesGoWhicheverWayTheRunEnds) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "failed");
    fs::path temporary;
    pid_t child = -1;
    {
      RunFiles run;
      temporary = run_record::make_temporary_folder("run-files-test-");
      write_file(temporary / "scratch", "bytes");
      child = run_record::fork_process();
      if (child == 0) {
        ::pause();
        ::_exit(0);
      }
      ASSERT_GT(child, 0);
      if (keep) {
        ::kill(child, SIGTERM);  // a child takes the stop signals in the usual way
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        run_record::ended_process(child);
        run.keep();
      }
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);  // ended and waited for
  }
}

// Temporary grids: the name is made first (an empty file), then a writer puts the grid in
// place over it, as the grid routines do. One grid its owner removes when done with it, the
// other it leaves to the run: neither stays, however the run ends, nor a copy of the empty
// file either replaced.
TEST(RunFiles, AFileWrittenOverATemporaryGoesWithTheTemporary) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "failed");
    ScratchFolder scratch;
    {
      RunFiles run;
      for (const char* name : {"~VZgrid.tmp", "~VZleft.tmp"}) {
        const int made = run_record::create_temporary(scratch / name,
                                                      O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(made, 0);
        ::close(made);
        write_whole(scratch / name, "grid");
      }
      fs::remove(scratch / "~VZgrid.tmp");
      run_record::temporary_gone(scratch / "~VZgrid.tmp");
      if (keep) run.keep();
    }
    EXPECT_EQ(test::folder_tree(scratch.path()), (std::map<std::string, std::string>{}));
  }
}

// Another process that takes no hold (a user, a program of another system) writes into the
// folder while the run goes on: what it wrote stays when the run is undone, and the copies
// that the run kept of the older files go.
TEST(RunFiles, AnUndoLeavesWhatAnotherProcessWroteSinceTheRunBegan) {
  ScratchFolder scratch;
  const fs::path out = scratch / "out";
  fs::create_directory(out);
  write_file(out / "model", "old model\n");
  write_file(out / "grid", "old grid");
  write_file(out / "old.mtx", "matrix");
  {
    RunFiles run;
    write_whole(out / "model", "run's model\n");
    write_whole(out / "mesh", "run's mesh\n");
    {
      ByteFile grid(out / "grid", ByteFile::Mode::create);
      grid.write("run's grid", 10);
    }
    run_record::remove_file(out / "old.mtx");
    // The other process replaces three files whole and makes the one the run removed.
    for (const char* name : {"model", "mesh", "grid", "old.mtx"}) {
      write_file(out / ("other." + std::string(name)), std::string("other's ") + name);
      fs::rename(out / ("other." + std::string(name)), out / name);
    }
  }
  EXPECT_EQ(test::folder_tree(out),
            (std::map<std::string, std::string>{{"grid", "other's grid"},
                                                {"mesh", "other's mesh"},
                                                {"model", "other's model"},
                                                {"old.mtx", "other's old.mtx"}}));
}

// Links found in the folder stay links to the files they named, whatever the run did
// through them or to them, and those files keep their bytes.
TEST(RunFiles, LinksInTheFolderStayLinksToUnchangedFilesAfterAFailedRun) {
  ScratchFolder scratch;
  const fs::path out = scratch / "out", elsewhere = scratch / "elsewhere";
  fs::create_directory(out);
  fs::create_directory(elsewhere);
  for (const char* name : {"model.sus", "mesh", "grid", "copy"}) {
    write_file(elsewhere / name, std::string("outside ") + name);
    fs::create_symlink(elsewhere / name, out / name);
  }
  write_file(scratch / "source", "copied");
  {
    RunFiles run;
    run_record::remove_file(out / "model.sus");  // removed to be written anew
    write_whole(out / "model.sus", "new model");
    write_whole(out / "mesh", "new mesh");  // through the link
    ByteFile grid(out / "grid", ByteFile::Mode::create);
    grid.write("new grid", 8);
    grid.close();
    copy_file_over(scratch / "source", out / "copy");
  }
  for (const char* name : {"model.sus", "mesh", "grid", "copy"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::is_symlink(out / name));
    EXPECT_EQ(fs::read_symlink(out / name), elsewhere / name);
    EXPECT_EQ(read_file(elsewhere / name), std::string("outside ") + name);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 4);
}

// A folder removed by a run goes with what it holds, the links in it as links: what they
// name stays, whichever way the run ends. A link named as the folder is refused.
TEST(RunFiles, ARemovedFolderTakesItsLinksButNotWhatTheyName) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "failed");
    ScratchFolder scratch;
    const fs::path out = scratch / "out", elsewhere = scratch / "elsewhere";
    fs::create_directories(out / "tile0102");
    fs::create_directory(elsewhere);
    write_file(elsewhere / "model", "outside");
    write_file(out / "tile0102" / "mesh", "mesh");
    fs::create_symlink(elsewhere / "model", out / "tile0102" / "model");
    fs::create_directory_symlink(elsewhere, out / "tile0103");
    {
      RunFiles run;
      run_record::remove_folder(out / "tile0102");
      EXPECT_THROW(run_record::remove_folder(out / "tile0103"), FileError);
      EXPECT_FALSE(fs::exists(out / "tile0102"));
      if (keep) run.keep();
    }
    EXPECT_EQ(fs::exists(out / "tile0102"), !keep);
    if (!keep) {
      EXPECT_EQ(fs::read_symlink(out / "tile0102" / "model"), elsewhere / "model");
    }
    EXPECT_TRUE(fs::is_symlink(out / "tile0103"));
    EXPECT_EQ(test::folder_tree(elsewhere),
              (std::map<std::string, std::string>{{"model", "outside"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), keep ? 1 : 2);
  }
}

// A folder set aside keeps its name's new holder whole when the run is kept; a failed run
// removes what it wrote under the old name and renames the folder back. A name that is
// taken, even by an empty folder, is never written over.
TEST(RunFiles, AFolderSetAsideComesBackWhenTheRunFails) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "failed");
    ScratchFolder scratch;
    const fs::path out = scratch / "out";
    fs::create_directories(out / "tile0101");
    fs::create_directories(out / "tile0102");
    fs::create_directories(out / "tile0102.earlier");
    write_file(out / "tile0101" / "model", "inverted");
    write_file(out / "tile0102" / "model", "inverted too");
    const auto before = test::folder_tree(out);
    {
      RunFiles run;
      run_record::set_aside(out / "tile0101", out / "tile0101.earlier");
      EXPECT_THROW(run_record::set_aside(out / "tile0102", out / "tile0102.earlier"), FileError);
      ASSERT_TRUE(RunFiles::make_folder(out / "tile0101"));
      write_whole(out / "tile0101" / "mesh", "new mesh\n");
      if (keep) run.keep();
    }
    auto expected = before;
    if (keep) {
      expected.erase("tile0101/model");
      expected["tile0101.earlier"] = "/";
      expected["tile0101.earlier/model"] = "inverted";
      expected["tile0101/mesh"] = "new mesh\n";
    }
    EXPECT_EQ(test::folder_tree(out), expected);
    EXPECT_TRUE(fs::is_directory(out / "tile0102.earlier"));
    EXPECT_EQ(fs::exists(out / "tile0101.earlier"), keep);
  }
}

// A run that made its folder and then finds another run holding it leaves the folder to
// that run, however it ends.
TEST(RunFiles, ARunRefusedItsFolderLeavesItToTheRunThatHoldsIt) {
  ScratchFolder scratch;
  const fs::path out = scratch / "runs" / "ridge";
  FolderHold other;
  {
    RunFiles run;
    RunFiles::make_folders(out);
    other = FolderHold::try_take(out);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(run.hold_folder(out));
  }
  EXPECT_TRUE(fs::is_directory(out));
  other.release();
  {
    RunFiles run;
    EXPECT_TRUE(run.hold_folder(out));
    EXPECT_TRUE(run.hold_folder(out));  // held already
    EXPECT_FALSE(FolderHold::try_take(out).held());
  }
  EXPECT_TRUE(FolderHold::try_take(out).held());  // the hold went with the run
}

// Two runs into one new folder: the second waits, saying so; the first fails and removes
// the folder it made; the second makes it anew and writes it, and its own undo removes it.
TEST(RunFiles, AWaitingRunMakesItsFolderAnewWhenTheRunBeforeRemovedIt) {
  ScratchFolder scratch;
  const fs::path out = scratch / "runs" / "ridge";
  int held[2], go[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    char byte = 0;
    {
      RunFiles run;
      if (!run.hold_folder(out)) ::_exit(2);
      write_whole(out / "mesh", "first's mesh");
      if (::write(held[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(3);
    }  // fails: its files and folders go before the hold does
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  bool said = false;
  {
    RunFiles run;
    EXPECT_TRUE(run.hold_folder(out, [&] {
      said = true;
      ASSERT_EQ(::write(go[1], &byte, 1), 1);
    }));
    EXPECT_TRUE(said);
    write_whole(out / "model", "second's model");
    EXPECT_EQ(
        test::folder_tree(scratch / "runs"),
        (std::map<std::string, std::string>{{"ridge", "/"}, {"ridge/model", "second's model"}}));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(scratch / "runs"));
  for (const int end : {held[0], held[1], go[0], go[1]}) ::close(end);
}

TEST(RunFiles, WithoutARunTheWritersDoWhatTheyAlwaysDid) {
  ScratchFolder scratch;
  write_file(scratch / "old.mtx", "matrix");
  write_whole(scratch / "model", "model\n");
  run_record::remove_file(scratch / "old.mtx");
  EXPECT_EQ(test::folder_tree(scratch.path()),
            (std::map<std::string, std::string>{{"model", "model\n"}}));
  RunFiles run;
  EXPECT_THROW(RunFiles second, std::logic_error);
}

}  // namespace
}  // namespace ostrel

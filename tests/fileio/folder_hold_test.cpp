/*
 * Tests FolderHold, which lets one holder at a time keep a folder. try_take returns at once, with
 * held() telling whether it got the folder. take waits, calling its callback when it finds the
 * folder held. holder names the process and program keeping the folder, with process 0 for none.
 * Release, a waiting thread, a forked child and a child from test support show when a folder
 * becomes free again.
 */
#include "fileio/folder_hold.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fileio/file_error.h"
#include "support/folder_held_by_child.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

using test::ScratchFolder;

TEST(FolderHold, OneHolderAtATimeUntilReleased) {
  ScratchFolder scratch;
  FolderHold first = FolderHold::try_take(scratch.path());
  ASSERT_TRUE(first.held());
  EXPECT_TRUE(first.exclusive());
  // A second try_take returns a hold that is not held instead of waiting.
  EXPECT_FALSE(FolderHold::try_take(scratch.path()).held());
  first.release();
  EXPECT_TRUE(FolderHold::try_take(scratch.path()).held());
}

TEST(FolderHold, RefusesAMissingFolderWithItsName) {
  ScratchFolder scratch;
  try {
    FolderHold::try_take(scratch.path() / "gone");
    FAIL() << "a missing folder was taken";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("gone': No such file or directory"), std::string::npos)
        << error.what();
  }
}

TEST(FolderHold, WaiterSaysSoAndTakesTheFolderWhenTheHolderEnds) {
  ScratchFolder scratch;
  FolderHold first = FolderHold::try_take(scratch.path());
  std::atomic<bool> said{false};
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    // take calls the callback once it finds the folder held, then waits. The main thread spins on
    // said, so release comes only after the waiter is waiting.
    FolderHold second = FolderHold::take(scratch.path(), [&] { said = true; });
    taken = second.held();
  });
  while (!said) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // taken is still false: take has not returned while first holds the folder.
  EXPECT_FALSE(taken);
  first.release();
  waiter.join();
  EXPECT_TRUE(taken);
}

// A program started by the holder keeps the folder until it has ended, even when the holder
// is gone; a holder that ends (however) leaves the folder free.
TEST(FolderHold, StartedProgramKeepsTheHoldUntilItEnds) {
  ScratchFolder scratch;
  int to_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  FolderHold hold = FolderHold::try_take(scratch.path());
  // The child shares the hold and blocks reading the pipe. Closing the parent's write end gives it
  // end of file (read returns 0), and it exits with 0.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(to_child[1]);
    char byte;
    ssize_t got = ::read(to_child[0], &byte, 1);  // waits for the word to end
    ::_exit(got < 0 ? 1 : 0);
  }
  ::close(to_child[0]);
  hold.release();
  // The parent has released, yet the folder stays taken, because the forked child still has it.
  EXPECT_FALSE(FolderHold::try_take(scratch.path()).held());
  ::close(to_child[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Once waitpid has reaped the child, nothing holds the folder.
  EXPECT_TRUE(FolderHold::try_take(scratch.path()).held());
}

TEST(FolderHold, NamesTheProcessThatHoldsAFolder) {
  ScratchFolder scratch;
  // Process 0 is the answer for a folder nobody holds.
  EXPECT_EQ(FolderHold::holder(scratch.path()).process, 0);
  {
    const test::FolderHeldByChild child(scratch.path());
    ASSERT_TRUE(child.held());
    const FolderHold::Holder holder = FolderHold::holder(scratch.path());
    EXPECT_EQ(holder.process, child.process());
    EXPECT_EQ(holder.program, test::FolderHeldByChild::program_name());
    // Another folder on the same file system is not held by it.
    std::filesystem::create_directory(scratch / "other");
    EXPECT_EQ(FolderHold::holder(scratch / "other").process, 0);
  }
  EXPECT_EQ(FolderHold::holder(scratch.path()).process, 0);
}

}  // namespace
}  // namespace ostrel

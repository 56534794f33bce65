/*
 * Tests copy_file_over, which gives the target the source's bytes whether or not the target
 * existed. A RunFiles alive during the copies puts every target back when it ends: older bytes
 * return, and new files go. Failures give one FileError message naming the source, the target and
 * the cause, including a pipe, a missing folder and a file copied onto itself.
 */
#include "fileio/file_copy.h"

#include <sys/stat.h>

#include <string>

#include "fileio/run_files.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

using test::read_file;
using test::ScratchFolder;
using test::write_file;

TEST(FileCopy, ReplacesTheTargetAndLeavesTheSource) {
  ScratchFolder folder;
  write_file(folder / "a.dat", "new bytes\r\n");
  write_file(folder / "b.dat", "an older, longer file\r\n");
  // The target is longer than the source, so a tail left behind by copying over only the start
  // would show.
  copy_file_over(folder / "a.dat", folder / "b.dat");
  EXPECT_EQ(read_file(folder / "b.dat"), "new bytes\r\n");
  EXPECT_EQ(read_file(folder / "a.dat"), "new bytes\r\n");
  copy_file_over(folder / "a.dat", folder / "c.dat");
  EXPECT_EQ(read_file(folder / "c.dat"), "new bytes\r\n");
}

TEST(FileCopy, ARunThatFailsPutsTheTargetsBack) {
  ScratchFolder folder;
  write_file(folder / "a.dat", "new bytes\r\n");
  write_file(folder / "b.dat", "an older, longer file\r\n");
  {
    // While run lives, the copies land at once. When it ends at the brace, b.dat gets back its
    // older bytes and c.dat, which did not exist before, is removed.
    RunFiles run;
    copy_file_over(folder / "a.dat", folder / "b.dat");
    copy_file_over(folder / "a.dat", folder / "c.dat");
    EXPECT_EQ(read_file(folder / "b.dat"), "new bytes\r\n");
  }
  EXPECT_EQ(read_file(folder / "b.dat"), "an older, longer file\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "c.dat"));
  EXPECT_EQ(read_file(folder / "a.dat"), "new bytes\r\n");
}

TEST(FileCopy, FailuresNameBothFilesAndTheCause) {
  ScratchFolder folder;
  const std::string a = (folder / "a.dat").string(), b = (folder / "b.dat").string();
  const auto message = [&](const std::filesystem::path& source,
                           const std::filesystem::path& target) -> std::string {
    try {
      copy_file_over(source, target);
    } catch (const FileError& e) {
      return e.what();
    }
    return "copied";
  };
  // Nothing has written a.dat yet, so the source itself is missing.
  EXPECT_EQ(message(a, b), "cannot copy '" + a + "' to '" + b + "': No such file or directory");
  // A pipe is refused at once instead of being waited on.
  ASSERT_EQ(::mkfifo(a.c_str(), 0600), 0);
  EXPECT_EQ(message(a, b), "cannot copy '" + a + "' to '" + b + "': it is not a regular file");
  std::filesystem::remove(a);
  write_file(a, "x");
  // Now the source exists but the target's folder does not; the message still names the full
  // target path.
  const std::string into = (folder / "no folder" / "b.dat").string();
  EXPECT_EQ(message(a, into),
            "cannot copy '" + a + "' to '" + into + "': No such file or directory");
  // A file copied onto itself would be emptied.
  EXPECT_EQ(message(a, a), "cannot copy '" + a + "' to '" + a + "': File exists");
  EXPECT_EQ(read_file(a), "x");
}

}  // namespace
}  // namespace ostrel

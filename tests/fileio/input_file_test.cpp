#include "fileio/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ostrel {
namespace {

using Lines = std::vector<std::string>;

TEST(ReadLines, SplitsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  test::ScratchFolder folder;
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      // Only a CR right before the LF is a line end's: others stay in the line.
      {"a\rb\r\r\n", {"a\rb\r"}},
      // A byte-order mark that begins the file is no part of its text; one later is.
      {"\xEF\xBB\xBF"
       "a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
      {"\xEF\xBB\xBF", {}},
  };
  for (const auto& c : cases) {
    test::write_file(folder / "lines.txt", c.bytes);
    EXPECT_EQ(read_lines(folder / "lines.txt"), c.lines) << c.bytes;
  }
  EXPECT_THROW(read_lines(folder / "missing.txt"), FileError);
  EXPECT_THROW(read_lines(folder.path()), FileError);
}

std::string bounded_read_failure(const std::filesystem::path& file, std::uint64_t most) {
  try {
    read_bounded_lines(file, most, "a test record");
  } catch (const FileError& failure) {
    return failure.what();
  }
  return "read";
}

TEST(ReadBoundedLines, AFileLargerThanItsKindHoldsIsRefusedUnreadWithItsName) {
  test::ScratchFolder folder;
  const auto file = folder / "record.lst";
  test::write_file(file,
                   "\xEF\xBB\xBF"
                   "one\r\ntwo\r\n");
  EXPECT_EQ(read_bounded_lines(file, 13, "a test record"), (Lines{"one", "two"}));
  EXPECT_EQ(bounded_read_failure(file, 12),
            "cannot read '" + file.string() +
                "': it holds 13 bytes, more than a test record ever holds (12 at most)");

  // A sparse file of 2 GB is refused at once, without reading or holding its bytes.
  const auto huge = folder / "huge.lst";
  test::write_file(huge, "Cluster run of job 000007\r\n");
  ASSERT_EQ(::truncate(huge.c_str(), 2LL << 30), 0);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(bounded_read_failure(huge, 4096),
            "cannot read '" + huge.string() +
                "': it holds 2147483648 bytes, more than a test record ever holds (4096 at most)");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(100));

  // Not a plain file: refused without waiting (a pipe has no writer here).
  ASSERT_EQ(::mkfifo((folder / "pipe.lst").c_str(), 0600), 0);
  EXPECT_EQ(bounded_read_failure(folder / "pipe.lst", 4096),
            "cannot read '" + (folder / "pipe.lst").string() + "': it is not a regular file");
}

TEST(ReadFileEnds, ReadsTheWholeLinesWithinTheBoundAtEachEnd) {
  test::ScratchFolder folder;
  const struct {
    std::string bytes;
    std::string head;
    std::string tail;
  } cases[] = {
      {"", "", ""},
      // A file no longer than both ends is read whole, its last line with or without end.
      {"ab\ncdefg", "ab\ncdefg", ""},
      // The lines that the bounds cut are left out, at LF, CR LF or CR alone.
      {"ab\ncdefg\nhi\n", "ab\n", "hi\n"},
      {"ab\ncdefgh\nhij\n", "ab\n", "hij\n"},
      {"a\r\nbcdefghi\r\nj\r\n", "a\r\n", "j\r\n"},
      {"ab\rcdefgh\rij", "ab\r", "ij"},
      // A line longer than the bound leaves nothing at that end.
      {"abcdefghijkl", "", ""},
  };
  for (const auto& c : cases) {
    test::write_file(folder / "log.txt", c.bytes);
    const FileEnds ends = read_file_ends(folder / "log.txt", 4);
    EXPECT_EQ(ends.head, c.head) << c.bytes;
    EXPECT_EQ(ends.tail, c.tail) << c.bytes;
  }
  EXPECT_THROW(read_file_ends(folder / "missing.txt", 4), FileError);
  EXPECT_THROW(read_file_ends(folder.path(), 4), FileError);
}

TEST(ReadFileEnds, ReadsOnlyTheEndsOfAHugeFile) {
  // A sparse file of 2 GB: a line at its start, NUL bytes, and a line at its end.
  test::ScratchFolder folder;
  const auto huge = folder / "runaway.log";
  test::write_file(huge, "first line\n");
  ASSERT_EQ(::truncate(huge.c_str(), 2LL << 30), 0);
  {
    std::ofstream end(huge, std::ios::binary | std::ios::app);
    end << "\nlast line\n";
  }
  const auto began = std::chrono::steady_clock::now();
  const FileEnds ends = read_file_ends(huge, 1 << 16);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(100));
  EXPECT_EQ(ends.head, "first line\n");
  EXPECT_EQ(ends.tail, "last line\n");
}

TEST(SameContent, ComparesTheBytesOfTwoPlainFilesBlockByBlock) {
  test::ScratchFolder folder;
  // More than one block of the comparison, differing only in the second block.
  std::string text(200000, 'a');
  test::write_file(folder / "a", text);
  test::write_file(folder / "b", text);
  text[150000] = 'b';
  test::write_file(folder / "c", text);
  test::write_file(folder / "short", text.substr(0, 199999));
  EXPECT_TRUE(same_content(folder / "a", folder / "b"));
  EXPECT_FALSE(same_content(folder / "a", folder / "c"));
  EXPECT_FALSE(same_content(folder / "a", folder / "short"));
  EXPECT_FALSE(same_content(folder / "a", folder / "missing"));
  EXPECT_FALSE(same_content(folder / "a", folder.path()));
  test::write_file(folder / "empty1", "");
  test::write_file(folder / "empty2", "");
  EXPECT_TRUE(same_content(folder / "empty1", folder / "empty2"));
}

}  // namespace
}  // namespace ostrel

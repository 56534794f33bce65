/*
 * Tests ByteFile and NewFile inside a fresh ScratchFolder per test. It covers positioned reads and
 * writes past the 32-bit offset range, and the difference between read_some, which reports a short
 * read, and read, which throws on one. It also checks that failures carry the operation and the
 * system's cause. Last, it checks that NewFile puts its bytes under the path only after keep(),
 * leaving no temporary behind.
 */
#include "fileio/byte_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/support/test_support.h"

namespace ostrel {
namespace {

TEST(ByteFile, WritesAndReadsAtPositionsBeyondFourGigabytes) {
  test::ScratchFolder folder;
  ByteFile file(folder / "sparse.bin", ByteFile::Mode::create);
  // 4294967308 needs more than 32 bits: cut to 32 it would be 12, and size() would come out as 16
  // instead of 4294967312.
  const std::int64_t far = (std::int64_t{1} << 32) + 12;  // a sparse file: no real space used
  const std::int32_t value = 0x12345678;
  file.write_at(far, &value, sizeof value);
  EXPECT_EQ(file.size(), far + 4);
  std::int32_t back = 0;
  file.read_at(far, &back, sizeof back);
  EXPECT_EQ(back, value);
  file.close();
}

TEST(ByteFile, ShortReadIsReportedAndReadSomeStopsAtTheEnd) {
  test::ScratchFolder folder;
  test::write_file(folder / "three.bin", "abc");
  ByteFile file(folder / "three.bin", ByteFile::Mode::read);
  char buffer[8] = {};
  // Of the 8 bytes asked, only 3 exist: read_some returns 3. After seeking back to 0, read of 4
  // must throw instead.
  EXPECT_EQ(file.read_some(buffer, 8), 3u);
  file.seek(0);
  EXPECT_THROW(file.read(buffer, 4), FileError);
}

TEST(ByteFile, FailuresNameTheFileAndTheOperation) {
  test::ScratchFolder folder;
  try {
    ByteFile file(folder / "missing" / "x.bin", ByteFile::Mode::create);
    FAIL() << "created a file in a missing folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation(), "create");
    EXPECT_NE(std::string(error.what()).find("x.bin"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
  }
  // A default ByteFile takes an opened file by assignment. In read mode, write is refused, and so
  // is a negative seek.
  ByteFile reader;
  test::write_file(folder / "r.bin", "x");
  reader = ByteFile(folder / "r.bin", ByteFile::Mode::read);
  EXPECT_THROW(reader.write("y", 1), FileError);
  EXPECT_THROW(reader.seek(-1), FileError);
}

TEST(NewFile, ReplacesAnOlderFileOnlyWhenKept) {
  test::ScratchFolder folder;
  const auto path = folder / "out.grd";
  test::write_file(path, "older");
  {
    NewFile unfinished(path);
    unfinished.file().write("new", 3);
    // The older file is still readable while the new one is written: an output that is
    // also the input can be read to its end.
    EXPECT_EQ(test::read_file(path), "older");
  }
  // The block ended without keep(), so the new bytes never replace the older file.
  EXPECT_EQ(test::read_file(path), "older");
  {
    NewFile finished(path);
    finished.file().write("new", 3);
    finished.keep();
  }
  EXPECT_EQ(test::read_file(path), "new");
  // Counting every entry in the folder catches a temporary left by either NewFile: only out.grd
  // may remain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left";
}

}  // namespace
}  // namespace ostrel

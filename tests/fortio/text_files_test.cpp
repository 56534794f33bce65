#include "fortio/text_files.h"

#include "support/test_support.h"

using namespace ostrel::fortio;
using ostrel::test::ScratchFolder;

TEST(TextFiles, WriteThenReadBack) {
  ScratchFolder folder;
  {
    OutputFile file(folder / "out.txt");
    file.line("first");
    file.buffer().append("second\n");
    file.flush_if_full();
    file.write("third");
    file.close();
  }
  EXPECT_EQ(InputText(folder / "out.txt").view(), "first\nsecond\nthird");
}

TEST(TextFiles, FailuresNameTheFile) {
  ScratchFolder folder;
  try {
    InputText(folder / "missing");
    FAIL();
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot open '"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("missing' for reading: No such file or directory"),
              std::string::npos);
  }
  EXPECT_THROW(OutputFile(folder / "no" / "such" / "folder"), FileError);
}

TEST(TextFiles, AFailedWriteIsReported) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full device";
  OutputFile file("/dev/full");
  file.line("x");
  EXPECT_THROW(file.close(), FileError);
}

/*
 * Tests the text file helpers, where OutputFile collects text through line, buffer, write and
 * close, and InputText reads a whole plain file into a view. An output that is destroyed without
 * close leaves no file under its name and leaves any older file there as it was. Errors name the
 * file, a failed write shows up at close, and an input that is not a regular file is refused. An
 * input keeps its bytes even when the file shrinks after it was read.
 */
#include "fortio/text_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "support/test_support.h"

using namespace ostrel::fortio;
using ostrel::test::ScratchFolder;

TEST(TextFiles, WriteThenReadBack) {
  ScratchFolder folder;
  {
    OutputFile file(folder / "out.txt");
    // The expected text shows that line adds a newline, buffer().append adds the raw text and
    // write adds none, in the order they were called.
    file.line("first");
    file.buffer().append("second\n");
    file.flush_if_full();
    file.write("third");
    file.close();
  }
  EXPECT_EQ(InputText(folder / "out.txt").view(), "first\nsecond\nthird");
}

TEST(TextFiles, AFileNotClosedIsNotKeptAndTheOlderOneStays) {
  // An exception part way through a copy leaves its output unclosed: no partial file may
  // take the name, whether a file stood there before or not.
  ScratchFolder folder;
  {
    OutputFile older(folder / "kept.txt");
    older.line("older");
    older.close();
  }
  try {
    OutputFile file(folder / "kept.txt");
    OutputFile fresh(folder / "fresh.txt");
    file.line("half");
    fresh.line("half");
    throw std::runtime_error("stopped part way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(InputText(folder / "kept.txt").view(), "older\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "fresh.txt"));
  // Exactly one entry, kept.txt, is left, so the unclosed outputs leave no temporary file in the
  // folder either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(TextFiles, FailuresNameTheFile) {
  ScratchFolder folder;
  try {
    InputText(folder / "missing");
    FAIL();
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot open '"), std::string::npos);
    // The message gives the file's name and the system's reason for the failure.
    EXPECT_NE(std::string(error.what()).find("missing' for reading: No such file or directory"),
              std::string::npos);
  }
  // An output in a folder that does not exist fails when it is built, before anything is written.
  EXPECT_THROW(OutputFile(folder / "no" / "such" / "folder"), FileError);
}

TEST(TextFiles, AFailedWriteIsReported) {
  // Writes to /dev/full fail because the device is full; the line is buffered, so the failure is
  // expected at close.
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full device";
  OutputFile file("/dev/full");
  file.line("x");
  EXPECT_THROW(file.close(), FileError);
}

TEST(TextFiles, OnlyPlainFilesAreInputs) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);  // opening must not wait for a writer
  // A character device that never ends, a random device, a FIFO and a directory all get the same
  // message.
  for (const std::string& name : {std::string("/dev/zero"), std::string("/dev/urandom"),
                                  (folder / "pipe").string(), folder.path().string()}) {
    try {
      InputText input(name);
      ADD_FAILURE() << name;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read '" + name + "': it is not a regular file");
    }
  }
}

TEST(TextFiles, AnInputCutShortAfterReadingKeepsItsBytes) {
  // A memory-mapped input ended in SIGBUS when the file shrank under it.
  ScratchFolder folder;
  const std::string text(100000, 'x');
  {
    OutputFile file(folder / "in.txt");
    file.write(text);
    file.close();
  }
  const InputText input(folder / "in.txt");
  // The file is truncated after InputText is built, and the view must still hold all 100000 bytes.
  std::filesystem::resize_file(folder / "in.txt", 0);
  EXPECT_EQ(input.view(), text);
}

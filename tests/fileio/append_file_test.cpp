#include "fileio/append_file.h"

#include <unistd.h>

#include <functional>
#include <string>

#include "support/test_support.h"

namespace ostrel {
namespace {

using test::read_file;
using test::ScratchFolder;
using test::write_file;

TEST(AppendFile, EachWriteIsInTheFileAtOnceAtItsEnd) {
  ScratchFolder folder;
  const auto file = folder / "run.log";
  write_file(file, "older\r\n");
  {
    AppendFile log(file, AppendFile::Start::as_it_is);
    log.write("first\r\n");
    EXPECT_EQ(read_file(file), "older\r\nfirst\r\n");  // seen by a watcher while open
    log.write("second\r\n");
    EXPECT_EQ(read_file(file), "older\r\nfirst\r\nsecond\r\n");
  }
  {
    AppendFile log(file, AppendFile::Start::empty);
    EXPECT_EQ(read_file(file), "");
    log.write("new\r\n");
    log.close();
  }
  EXPECT_EQ(read_file(file), "new\r\n");
  AppendFile(folder / "missing.log", AppendFile::Start::as_it_is).close();
  EXPECT_EQ(read_file(folder / "missing.log"), "");
}

TEST(AppendFile, FailuresNameTheOperationTheFileAndTheCause) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "a folder");
  struct Case {
    std::filesystem::path path;
    std::string expected;
  };
  const Case cases[] = {
      {folder / "no such folder" / "x.log", "cannot create '" +
                                                (folder / "no such folder" / "x.log").string() +
                                                "': No such file or directory"},
      {folder / "a folder",
       "cannot create '" + (folder / "a folder").string() + "': Is a directory"},
      {"/dev/full", "cannot write '/dev/full': No space left on device"},
  };
  for (const auto& c : cases) {
    if (c.path == "/dev/full" && ::access("/dev/full", W_OK) != 0) continue;
    std::string message = "no FileError";
    try {
      AppendFile log(c.path, AppendFile::Start::as_it_is);
      log.write("a line\r\n");
    } catch (const FileError& error) {
      message = error.what();
      EXPECT_EQ(error.path(), c.path);
    }
    EXPECT_EQ(message, c.expected);
  }
}

}  // namespace
}  // namespace ostrel

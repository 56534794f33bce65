#include "fileio/append_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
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
      {folder / "pipe.log",
       "cannot write '" + (folder / "pipe.log").string() + "': it is not a regular file"},
      {"/dev/null", "cannot write '/dev/null': it is not a regular file"},
  };
  // A pipe without a reader would hold the writer for ever: the alarm fails the test instead.
  ASSERT_EQ(::mkfifo((folder / "pipe.log").c_str(), 0600), 0);
  ::alarm(10);
  for (const auto& c : cases) {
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
  ::alarm(0);
}

TEST(AppendFile, AnOwnLogIsNeverWrittenThroughALink) {
  ScratchFolder folder;
  const auto log = folder / "own.log";
  const auto elsewhere = folder / "elsewhere.txt";
  write_file(elsewhere, "not the program's");
  const auto message = [&](AppendFile::Start start) {
    try {
      AppendFile file(log, start, AppendFile::Links::refused);
      file.write("a line\r\n");
    } catch (const FileError& error) {
      return std::string(error.what());
    }
    return std::string("written");
  };
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string refusal;
  } cases[] = {
      {"a link", [&] { std::filesystem::create_symlink(elsewhere, log); },
       "it is a symbolic link, not a plain file"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
       "it is a named pipe (FIFO), not a plain file"},
      {"a folder", [&] { std::filesystem::create_directory(log); },
       "it is a folder, not a plain file"},
      {"a second name of another file", [&] { std::filesystem::create_hard_link(elsewhere, log); },
       "it has another name (a hard link), which it would change too"},
  };
  ::alarm(10);  // a pipe waited on fails the test instead of holding it
  for (const auto& c : cases) {
    c.plant();
    EXPECT_EQ(message(AppendFile::Start::as_it_is),
              "cannot write '" + log.string() + "': " + c.refusal)
        << c.name;
    if (std::string_view(c.name) != "a second name of another file") {
      EXPECT_EQ(message(AppendFile::Start::empty),
                "cannot write '" + log.string() + "': " + c.refusal)
          << c.name;
    }
    EXPECT_EQ(read_file(elsewhere), "not the program's") << c.name;
    std::filesystem::remove(log);
  }
  ::alarm(0);
  // Emptied, a log with a second name is a new file: the other name keeps what it holds.
  std::filesystem::create_hard_link(elsewhere, log);
  EXPECT_EQ(message(AppendFile::Start::empty), "written");
  EXPECT_EQ(read_file(log), "a line\r\n");
  EXPECT_EQ(read_file(elsewhere), "not the program's");
  EXPECT_EQ(message(AppendFile::Start::as_it_is), "written");
  EXPECT_EQ(read_file(log), "a line\r\na line\r\n");
}

// Writes 100 bytes into the file under a file-size limit of 10; ends with status 0 when the
// write fails with the expected message (the limit holds for the standard error's capture
// too, so the status carries the verdict).
[[noreturn]] void write_past_the_size_limit(const std::filesystem::path& file) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 10;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    AppendFile log(file, AppendFile::Start::as_it_is);
    log.write(std::string(100, 'x'));
  } catch (const FileError& error) {
    std::exit(error.what() == "cannot write '" + file.string() + "': File too large" ? 0 : 2);
  }
  std::exit(1);
}

TEST(AppendFile, AWriteTheSystemRefusesPartWayIsAnError) {
  // A write past the file-size limit stands for a full disk: the system takes part of it.
  ScratchFolder folder;
  EXPECT_EXIT(write_past_the_size_limit(folder / "run.log"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ostrel

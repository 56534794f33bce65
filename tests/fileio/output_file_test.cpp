/*
 * Tests OutputFile. By default it writes into a temporary '~<name>.<pid>.tmp' beside the target,
 * and only commit() puts it under the target's name. A file dropped uncommitted, or after a failed
 * write, leaves the older file and no temporary. Further tests cover ordered writes of many pieces
 * after buffered text, devices written in place, and replacement through a symbolic link that
 * keeps permissions. Two modes get their own tests: InPlace, which opens the named file itself,
 * and OwnFile, which refuses anything but a plain file. RLIMIT_FSIZE limits are used to make
 * writes fail.
 */
#include "fileio/output_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/resource_limit.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

using test::read_file;
using test::ScopedResourceLimit;
using test::ScratchFolder;
using test::write_file;

// Sorted so that comparisons do not depend on the order the folder lists its entries.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the message of a FileError the call throws, or "no FileError" if it throws none; other
// exceptions pass through.
std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no FileError";
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
  ScratchFolder folder;
  const auto path = folder / "model.den";
  write_file(path, "older");
  {
    OutputFile abandoned(path);
    abandoned.write("new");
    // Even after flush has written "new" to the temporary, the target still reads "older".
    abandoned.flush();
    // The temporary's name is the target's, marked with the process id: a pid of 4321 gives
    // ~model.den.4321.tmp.
    const std::string temporary = "~model.den." + std::to_string(::getpid()) + ".tmp";
    EXPECT_EQ(abandoned.path(), folder / temporary);
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"model.den", temporary}));
    EXPECT_EQ(read_file(path), "older") << "an output that is also an input reads to its end";
  }
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"model.den"});
  EXPECT_EQ(read_file(path), "older");

  OutputFile finished(path);
  finished.write("new ");
  // buffer() gives the pending text, so appending to it adds "lines" after "new " in what commit
  // writes.
  finished.buffer() += "lines";
  finished.commit();
  EXPECT_EQ(read_file(path), "new lines");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"model.den"});
}

TEST(OutputFile, AFailedWriteLeavesTheOlderFileAndNoTemporary) {
  ScratchFolder folder;
  const auto path = folder / "grid.grd";
  write_file(path, "older");
  OutputFile file(path);
  // 3 << 20 is 3 MiB, three times the 1 MiB file size limit set below, so this write fails with
  // "File too large".
  const std::string big(3 << 20, 'x');
  {
    // The limit holds only inside this block. The failure stays with the file after it is lifted,
    // so commit still throws.
    const ScopedResourceLimit limit(RLIMIT_FSIZE, 1 << 20);
    EXPECT_EQ(message_of([&] { file.write(big); }),
              "cannot write '" + path.string() + "': File too large");
  }
  EXPECT_THROW(file.commit(), FileError) << "a failed file is never committed";
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"grid.grd"});
  EXPECT_EQ(read_file(path), "older");
}

TEST(OutputFile, PiecesFollowWhatIsBufferedInOrder) {
  ScratchFolder folder;
  const auto path = folder / "model.sus";
  // More pieces than one system call takes, empty ones among them, all pointing into
  // two blocks.
  const std::string zeros(700, '0'), ones(1300, '1');
  std::vector<std::string_view> pieces;
  std::string expected = "head buffered ";
  // Every third piece is a prefix of zeros of length i % 700 (i = 3 gives 3 zeros, and i = 0 and i
  // = 2100 give empty pieces). All others are the 1300 ones.
  for (int i = 0; i < 3000; ++i) {
    const std::string_view piece =
        i % 3 == 0 ? std::string_view(zeros).substr(0, i % 700) : std::string_view(ones);
    pieces.push_back(piece);
    expected += piece;
  }
  {
    OutputFile file(path);
    file.write("head ");
    file.buffer() += "buffered ";
    // The pieces follow "head buffered ", so what write and buffer() held goes out before them.
    file.write(pieces);
    file.write("tail");
    file.commit();
  }
  EXPECT_EQ(read_file(path), expected + "tail");

  OutputFile failing(path);
  {
    // The pieces total over 2.6 million bytes, far past 100000, so this write fails. failing is
    // dropped uncommitted at the end of the test, leaving the committed file.
    const ScopedResourceLimit limit(RLIMIT_FSIZE, 100000);
    EXPECT_EQ(message_of([&] { failing.write(pieces); }),
              "cannot write '" + path.string() + "': File too large");
  }
  EXPECT_EQ(read_file(path), expected + "tail") << "the older file stays";
}

TEST(OutputFile, CreateFailuresNameTheFinalFile) {
  ScratchFolder folder;
  const auto missing = folder / "no" / "such" / "file";
  // The message names the final path the caller gave, not the temporary's name.
  EXPECT_EQ(message_of([&] { OutputFile file(missing); }),
            "cannot create '" + missing.string() + "': No such file or directory");
  std::filesystem::create_directory(folder / "folder");
  EXPECT_EQ(message_of([&] { OutputFile file(folder / "folder"); }),
            "cannot create '" + (folder / "folder").string() + "': Is a directory");
  // Neither failed create leaves a temporary beside the folder.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"folder"});
}

TEST(OutputFile, DevicesAreWrittenInPlaceAndKept) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full device";
  // A device is opened itself, not through a temporary. /dev/full fails every write with "No space
  // left on device", so the failure comes at commit, when the buffered "x" is written.
  OutputFile file("/dev/full");
  EXPECT_EQ(file.path(), "/dev/full");
  file.write("x");
  EXPECT_EQ(message_of([&] { file.commit(); }),
            "cannot write '/dev/full': No space left on device");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST(OutputFile, AReplacedFileKeepsItsPermissionsAndLinks) {
  ScratchFolder folder;
  const auto target = folder / "run.sh";
  write_file(target, "older");
  std::filesystem::permissions(target, std::filesystem::perms(0750));
  std::filesystem::create_symlink(target, folder / "link.sh");
  // Writing through link.sh replaces run.sh, the file it points to. The link stays a link, and
  // run.sh keeps its mode 0750.
  OutputFile file(folder / "link.sh");
  file.write("newer");
  file.commit();
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.sh"));
  EXPECT_EQ(read_file(target), "newer");
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0750));
}

TEST(OutputFile, InPlaceRemovesOnlyAFileItCreated) {
  ScratchFolder folder;
  const auto extended = folder / "extended.grd";
  write_file(extended, "head");
  {
    // InPlace{false, false} opens the existing file itself, positioned at its end (offset 4 after
    // "head"). Dropped without commit, it keeps only "head".
    OutputFile file(extended, OutputFile::InPlace{false, false});
    EXPECT_EQ(::lseek(file.descriptor(), 0, SEEK_END), 4);
    file.write("+rows");
  }
  EXPECT_EQ(read_file(extended), "head") << "nothing buffered reaches an abandoned file";
  {
    // InPlace{true, true} creates the file. Dropped uncommitted it is removed, while the committed
    // one below stays.
    OutputFile file(folder / "created.grd", OutputFile::InPlace{true, true});
    file.write("rows");
  }
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"extended.grd"});
  OutputFile file(folder / "created.grd", OutputFile::InPlace{true, true});
  file.write("rows");
  file.commit();
  EXPECT_EQ(read_file(folder / "created.grd"), "rows");
}

TEST(OutputFile, AnOwnFileIsReplacedWholeAndNeverWrittenThroughALink) {
  ScratchFolder folder;
  const auto record = folder / "run.lst";
  const auto elsewhere = folder / "elsewhere.txt";
  write_file(elsewhere, "not the program's");
  const auto write_record = [&](const std::filesystem::path& path) {
    // With OwnFile, only a plain file, or no file at all, may stand at the path.
    OutputFile file(path, OutputFile::OwnFile{});
    file.write("record");
    file.commit();
  };
  // Whatever stands in the record's place but a plain file is refused at once (a pipe
  // without a reader would hold the writer for ever: the alarm fails the test instead).
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string kind;
  } cases[] = {
      {"a link to another file", [&] { std::filesystem::create_symlink(elsewhere, record); },
       "a symbolic link"},
      {"a link to nothing", [&] { std::filesystem::create_symlink(folder / "made.txt", record); },
       "a symbolic link"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }, "a named pipe (FIFO)"},
      {"a folder", [&] { std::filesystem::create_directory(record); }, "a folder"},
  };
  ::alarm(10);
  // Each case plants something at run.lst, checks the refusal, and checks that elsewhere.txt is
  // untouched and no temporary remains. It then removes what it planted, before the next case.
  for (const auto& c : cases) {
    c.plant();
    EXPECT_EQ(message_of([&] { write_record(record); }),
              "cannot write '" + record.string() + "': it is " + c.kind + ", not a plain file")
        << c.name;
    EXPECT_EQ(read_file(elsewhere), "not the program's") << c.name;
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"elsewhere.txt", "run.lst"}))
        << c.name;
    std::filesystem::remove(record);
  }
  ::alarm(0);
  // Unlike the default mode, which wrote /dev/full in place, OwnFile refuses a device too.
  EXPECT_EQ(message_of([&] { write_record("/dev/null"); }),
            "cannot write '/dev/null': it is a character device, not a plain file");

  // A plain file is replaced under its own name, keeping its permissions: a second name of
  // it (a hard link) keeps what it held, and a link planted at the temporary's name is
  // removed, not followed.
  write_file(record, "older");
  std::filesystem::permissions(record, std::filesystem::perms(0640));
  std::filesystem::create_hard_link(record, folder / "second.lst");
  // This link stands at the very name of the temporary, ~run.lst.<pid>.tmp.
  std::filesystem::create_symlink(elsewhere,
                                  folder / ("~run.lst." + std::to_string(::getpid()) + ".tmp"));
  write_record(record);
  EXPECT_EQ(read_file(record), "record");
  // second.lst still reads "older": the new bytes went into a new file renamed over run.lst, not
  // into the one both names shared.
  EXPECT_EQ(read_file(folder / "second.lst"), "older");
  EXPECT_EQ(read_file(elsewhere), "not the program's");
  EXPECT_EQ(std::filesystem::status(record).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(names_in(folder.path()),
            (std::vector<std::string>{"elsewhere.txt", "run.lst", "second.lst"}));
}

}  // namespace
}  // namespace ostrel

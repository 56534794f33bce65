/*
 * Tests replace_file_contents, which creates a file or replaces its contents whole. On failure it
 * throws FileError and leaves the old entry in place with no temporary file beside it.
 */
#include "common/file_replace.h"

#include <filesystem>

#include "fileio/file_error.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(FileReplace, WritesANewFileAndReplacesAnOldOneWhole) {
  test::ScratchFolder folder;
  const fs::path path = folder / "list.csv";
  replace_file_contents(path, "first\r\n");
  EXPECT_EQ(test::read_file(path), "first\r\n");
  // A longer old file shows the new text is not written over the old in place, since none of the
  // 10000 x's remain.
  test::write_file(path, std::string(10000, 'x'));
  replace_file_contents(path, "short");
  EXPECT_EQ(test::read_file(path), "short");
  replace_file_contents(path, "");
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(FileReplace, AFailureLeavesTheOldFileAndNoTemporaryOne) {
  test::ScratchFolder folder;
  // A folder in the file's place cannot be replaced by a file.
  fs::create_directory(folder / "taken");
  const auto failure_of = [](const fs::path& path) -> std::string {
    try {
      replace_file_contents(path, "new");
    } catch (const FileError& error) {
      return error.what();
    }
    return "no failure";
  };
  const std::string error = failure_of(folder / "taken");
  EXPECT_EQ(error.rfind("cannot replace '", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(folder / "taken"));
  // Counting the entries shows that nothing but "taken" is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 1);
  // A folder that does not exist: nothing can be created there.
  EXPECT_EQ(failure_of(folder / "missing" / "file").rfind("cannot create", 0), 0u);
}

}  // namespace
}  // namespace ostrel

/*
 * Tests the folder helpers. existing_file_name resolves a name or wildcard to the bare name of an
 * existing regular file, and folder_exists checks a folder. change_to_folder and current_folder
 * move and report the process-wide current folder. The fixture restores that folder after each
 * test because change_to_folder moves it.
 */
#include "common/folders.h"

#include "failure/failure.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = fs::current_path(); }
  void TearDown() override { fs::current_path(previous_); }
  test::ScratchFolder scratch_;
  fs::path previous_;
  std::string at(const char* name) const { return (scratch_ / name).string(); }
};

TEST_F(Folders, FindsExistingFilesByNameOrPattern) {
  test::write_file(scratch_ / "mesh.txt", "x");
  test::write_file(scratch_ / "b.obs", "x");
  test::write_file(scratch_ / "a.obs", "x");
  fs::create_directory(scratch_ / "folder.obs");
  EXPECT_EQ(existing_file_name(at("mesh.txt")), "mesh.txt");
  EXPECT_EQ(existing_file_name("  " + at("mesh.txt") + "  "), "mesh.txt");
  // Both wildcards give a.obs, not b.obs, which was written first.
  EXPECT_EQ(existing_file_name(at("*.obs")), "a.obs");
  EXPECT_EQ(existing_file_name(at("?.obs")), "a.obs");
  EXPECT_EQ(existing_file_name(at("missing.txt")), "");
  EXPECT_EQ(existing_file_name(at("folder.obs")), "");  // folders are not files
  EXPECT_EQ(existing_file_name("   "), "");
  // A drive-letter name yields an empty result. Backslashes in a path that does exist are read as
  // separators.
  EXPECT_EQ(existing_file_name("C:\\mesh.txt"), "");
  EXPECT_EQ(existing_file_name(at("nofolder/*.txt")), "");
  std::string backslashed = at("mesh.txt");
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  EXPECT_EQ(existing_file_name(backslashed), "mesh.txt");
}

TEST_F(Folders, FolderExistsForFoldersAndFiles) {
  test::write_file(scratch_ / "file", "x");
  EXPECT_TRUE(folder_exists(scratch_.path().string()));
  EXPECT_TRUE(folder_exists(scratch_.path().string() + "/"));
  // folder_exists is also true when the path names a file.
  EXPECT_TRUE(folder_exists(at("file")));
  EXPECT_FALSE(folder_exists(at("none")));
  EXPECT_FALSE(folder_exists("C:\\bin"));
  EXPECT_FALSE(folder_exists(""));
}

TEST_F(Folders, FolderExistsFailsWithTheCauseWhenTheSystemCannotTell) {
  // A 300-character name component makes the system's own check fail. folder_exists then throws a
  // Failure carrying the system message and the name, and file() returns that name.
  const std::string name = at(std::string(300, 'n').c_str());
  try {
    folder_exists(name);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.what(), "File name too long (" + name + ")");
    EXPECT_EQ(failure.file(), name);
  }
}

TEST_F(Folders, ChangesToAFolderOrTheFolderOfAFile) {
  fs::create_directories(scratch_ / "x/y");
  test::write_file(scratch_ / "x/y/f.txt", "x");
  const auto here = fs::current_path();
  change_to_folder(at("x"));
  EXPECT_EQ(fs::current_path(), fs::canonical(scratch_ / "x"));
  // Given a file, the current folder moves to the file's folder.
  change_to_folder(at("x/y/f.txt"));
  EXPECT_EQ(fs::current_path(), fs::canonical(scratch_ / "x/y"));
  // Empty, blank, drive-letter, UNC and missing folders leave the current folder unchanged, and
  // nothing is thrown.
  for (const char* nothing : {"", "   ", "C:\\data", "\\\\srv\\share", "/no/such/folder"}) {
    change_to_folder(nothing);
    EXPECT_EQ(fs::current_path(), fs::canonical(scratch_ / "x/y")) << nothing;
  }
  // A relative name resolves from the current folder.
  change_to_folder("..");
  EXPECT_EQ(fs::current_path(), fs::canonical(scratch_ / "x"));
  EXPECT_EQ(current_folder(), fs::canonical(scratch_ / "x").string());
}

}  // namespace
}  // namespace ostrel

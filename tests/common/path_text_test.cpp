/*
 * Checks the path text helpers on Windows drive, UNC and POSIX forms. It covers splitting a path
 * into file name, extension, base name, folder and drive, and building absolute, canonical and
 * relative forms. It also checks that each part stays well formed on odd input. Tests whose
 * relative paths resolve against the working folder run in the InScratchFolder fixture and compare
 * against the folder it switched into; the others are plain tests.
 */
#include "common/path_text.h"

#include <algorithm>

#include "common/folders.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

using namespace std::string_literals;

// Runs a test from inside a scratch folder and goes back afterwards.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder is process-wide state, so it is saved here and put back in TearDown.
    // Without that, later tests would run inside a scratch folder that has been deleted.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    // here_ is read back after the switch, so expected relative results use the folder as the
    // system reports it.
    here_ = std::filesystem::current_path().string();
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  // As a member, folder_ is built before SetUp and destroyed after TearDown, so the working folder
  // has already moved away when the folder goes.
  test::ScratchFolder folder_;
  std::filesystem::path previous_;
  std::string here_;
};

struct Case {
  std::string path, expected;
};

using PathText = InScratchFolder;

TEST_F(PathText, FileNameOfPath) {
  // Blanks are trimmed only where a separator is found, and text after the first NUL is dropped. A
  // path that ends in a separator or in .. has no file name.
  const Case cases[] = {
      {" name.txt ", " name.txt "},             // no separator: as passed
      {" name.txt \0C:\\junk"s, " name.txt "},  // ... up to the first NUL
      {"C:\\data\\", ""},
      {"C:\\data\\x.txt", "x.txt"},
      {"  C:\\data\\x.txt  ", "x.txt"},
      {"C:\\a\\..\\b.txt", "b.txt"},
      {"C:/data/x.txt", "x.txt"},
      {"\\\\server\\share\\x.dat", "x.dat"},
      {"/home/u/x.txt", "x.txt"},
      {"sub\\x.txt", "x.txt"},
      {"C:\\data\\x.txt\0junk\0"s, "x.txt"},
      {"C:\\", ""},
      {"C:\\x\\..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_of_path(c.path), c.expected) << c.path;
}

TEST_F(PathText, FolderOfPath) {
  // Drive paths come back with backslashes and with . and .. resolved. Relative ones are resolved
  // against here_ and joined with forward slashes. Every folder ends in a separator.
  const Case cases[] = {
      {"C:\\data\\", "C:\\data\\"},
      {"name.txt", ""},
      {"C:\\data\\x.txt", "C:\\data\\"},
      {"C:\\a\\.\\b\\", "C:\\a\\b\\"},
      {"C:\\a\\b\\..\\", "C:\\a\\"},
      {"C:/data/x.txt", "C:\\data\\"},
      {"C:\\x.txt", "C:\\"},
      {"/home/u/x.txt", "/home/u/"},
      {"sub/x.txt", here_ + "/sub/"},
      {"sub\\deeper\\x.txt", here_ + "/sub/deeper/"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_of_path(c.path), c.expected) << c.path;
}

TEST_F(PathText, FolderWithSeparators) {
  // The drive, or the UNC server and share, is dropped, so "\\srv\share\dir\x" keeps only "\dir\".
  const Case cases[] = {
      {"C:\\x.txt", "\\"},
      {"C:\\a\\b\\x.txt", "\\a\\b\\"},
      {"\\\\srv\\share\\dir\\x", "\\dir\\"},
      {"/home/u/x", "/home/u/"},
      {"x", ""},
      {"C:\\a\\b\\", "\\a\\b\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_with_separators(c.path), c.expected) << c.path;
}

TEST_F(PathText, ExtensionBaseNameAndDrive) {
  // The extension is the text after the last dot of the final component. A dot in a folder ("d.x")
  // does not count, a trailing dot gives none, and ".hidden" gives an empty base name.
  EXPECT_EQ(file_extension("a.b.c"), "c");
  EXPECT_EQ(file_extension("abc"), "");
  EXPECT_EQ(file_extension("C:\\d.x\\abc"), "");
  EXPECT_EQ(file_extension("/d/mesh.TXT"), "TXT");
  EXPECT_EQ(file_extension("name."), "");
  EXPECT_EQ(file_base_name("C:\\d\\a.b.txt"), "a.b");
  EXPECT_EQ(file_base_name("abc"), "abc");
  EXPECT_EQ(file_base_name("/d/.hidden"), "");
  // A drive is a letter with its colon, or a UNC server and share. POSIX and relative paths have
  // none.
  EXPECT_EQ(drive_of_path("C:\\x"), "C:");
  EXPECT_EQ(drive_of_path("c:/x"), "c:");
  EXPECT_EQ(drive_of_path("\\\\srv\\share\\x"), "\\\\srv\\share");
  EXPECT_EQ(drive_of_path("/x"), "");
  EXPECT_EQ(drive_of_path("relative"), "");
}

TEST_F(PathText, AbsoluteAndCanonicalForms) {
  // absolute_path_text stops .. at the root, so "C:\..\.." becomes "C:\". It folds doubled
  // slashes, drops a trailing one, and resolves relative or empty text against here_.
  EXPECT_EQ(absolute_path_text("C:\\a\\.\\b\\..\\c.txt"), "C:\\a\\c.txt");
  EXPECT_EQ(absolute_path_text("C:\\..\\.."), "C:\\");
  EXPECT_EQ(absolute_path_text("/a//b/"), "/a/b");
  EXPECT_EQ(absolute_path_text("x\\y"), here_ + "/x/y");
  EXPECT_EQ(absolute_path_text(""), here_);
  // canonical_path tidies . and .. without making the path absolute, so a leading .. with nothing
  // to cancel stays.
  EXPECT_EQ(canonical_path("C:\\a\\.\\b\\..\\c.txt"), "C:\\a\\c.txt");
  EXPECT_EQ(canonical_path("a/./b/../c"), "a/c");
  EXPECT_EQ(canonical_path("..\\x"), "..\\x");
  EXPECT_EQ(canonical_path("/home/u/../v/"), "/home/v");
  EXPECT_EQ(canonical_path("a\\b\\"), "a\\b\\");
}

TEST(RelativePath, NamesFilesFromABaseFolder) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"C:\\inv\\tile0101\\", "C:\\inv\\tile0101\\a.txt", "a.txt"},
      {"C:\\inv\\tile0101\\", "C:\\inv\\tile0102\\a.txt", "..\\tile0102\\a.txt"},
      {"C:\\inv\\tile0101\\", "C:\\inv\\mesh", "..\\mesh"},
      {"C:\\inv\\a\\b\\", "C:\\inv\\mesh", "..\\..\\mesh"},
      {"C:\\inv\\", "D:\\inv\\mesh", "D:\\inv\\mesh"},
      {"C:\\inv\\", "C:\\INV\\mesh", "..\\INV\\mesh"},  // letter case counts
      {"/home/u/inv/tile0101/", "/home/u/inv/mesh", "../mesh"},
      {"/home/u/inv/", "/home/u/inv/tile0101/a.txt", "tile0101/a.txt"},
      {"", "", ""},
  };
  for (const auto& [base, path, expected] : cases)
    EXPECT_EQ(relative_path(base, path), expected) << path;
}

// Whatever the input, every part keeps its shape: a file name without separators or NUL
// that ends with its extension, folders that end with a separator, a drive that is a drive.
TEST(PathTextOdd, PartsKeepTheirShapeOnOddInput) {
  const std::string odd[] = {"",
                             " ",
                             "\\",
                             "/",
                             "\\\\",
                             "C:",
                             ":",
                             "..",
                             "\0"s,
                             "a\0b\\c"s,
                             "\\\\server",
                             "C:..\\..\\.x.",
                             "/a/../../b/.",
                             std::string(5000, '\\'),
                             std::string(3000, 'a') + "\\" + std::string(3000, '.')};
  // is_path_separator is the predicate here, so a name counts as free of separators only if no
  // character of either kind appears.
  const auto separator_free = [](const std::string& text) {
    return std::none_of(text.begin(), text.end(), is_path_separator);
  };
  for (const auto& path : odd) {
    // Long inputs are traced by their size only, to keep the failure output readable.
    SCOPED_TRACE(path.size() > 40 ? "a long path of " + std::to_string(path.size()) : path);
    const std::string name = file_name_of_path(path);
    EXPECT_TRUE(separator_free(name)) << name;
    EXPECT_EQ(name.find('\0'), std::string::npos);
    const std::string extension = file_extension(path);
    EXPECT_EQ(extension.find('.'), std::string::npos) << extension;
    // An empty extension ends every name, so this check also holds for paths with no dot.
    EXPECT_TRUE(name.ends_with(extension));
    const std::string folder = folder_of_path(path);
    EXPECT_TRUE(folder.empty() || is_path_separator(folder.back())) << folder;
    const std::string inner = folder_with_separators(path);
    EXPECT_TRUE(inner.empty() ||
                (is_path_separator(inner.front()) && is_path_separator(inner.back())))
        << inner;
    const std::string drive = drive_of_path(path);
    // A UNC drive is only checked for its leading double backslash.
    EXPECT_TRUE(drive.empty() || (drive.size() == 2 && drive[1] == ':') ||
                drive.starts_with("\\\\"))
        << drive;
  }
}

}  // namespace
}  // namespace ostrel

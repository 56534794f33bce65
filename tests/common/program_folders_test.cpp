/*
 * Checks where the program keeps its folders and data files, how unique temporary files are made,
 * and how version texts compare. set_program_folders fills one shared ProgramFolders object under
 * the user data folder. The locate_data_file and temporary file tests build on the folders it
 * creates.
 */
#include "common/program_folders.h"

#include <cstdlib>

#include "common/file_version.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolders, LiveInTheUserDataFolderAndAreCreated) {
  // Building a std::string from a null pointer is undefined, so the test needs XDG_DATA_HOME set
  // before it runs.
  const std::string data = std::getenv("XDG_DATA_HOME");
  const ProgramFolders& folders = set_program_folders();
  EXPECT_EQ(folders.application_data, data + "/Ostrel");
  EXPECT_EQ(folders.program, data + "/Ostrel/Bin");
  EXPECT_EQ(folders.temporary, fs::temp_directory_path().string() + "/");
  EXPECT_TRUE(fs::is_directory(folders.application_data));
  EXPECT_TRUE(fs::is_directory(folders.program));
  // program_folders() hands back the same object that set_program_folders() filled.
  EXPECT_EQ(&program_folders(), &folders);
  EXPECT_TRUE(fs::is_directory(executable_folder()));
}

TEST(ProgramFolders, LocatesDataFilesAndCopiesThemIntoPlace) {
  const ProgramFolders& folders = set_program_folders();
  const std::string target = folders.program + "/datum.csv";
  fs::remove(target);
  // The steps run in order on one target. First the file is absent everywhere. Then it is found in
  // the application data folder and copied to the target. Then it is returned as it stands.
  EXPECT_EQ(locate_data_file(target), "");
  test::write_file(fs::path(folders.application_data) / "datum.csv", "Name,Dx\n");
  EXPECT_EQ(locate_data_file(target), target);
  EXPECT_EQ(test::read_file(target), "Name,Dx\n");
  // Present at the target: returned as it is.
  test::write_file(target, "changed");
  // Surrounding blanks are trimmed before the lookup, and a blank name finds nothing.
  EXPECT_EQ(locate_data_file("  " + target + "  "), target);
  EXPECT_EQ(test::read_file(target), "changed");
  EXPECT_EQ(locate_data_file("   "), "");
  // A target that cannot be written: the copy found is returned instead.
  EXPECT_EQ(locate_data_file("C:\\Bin\\Ostrel\\datum.csv"), folders.program + "/datum.csv");
  // Both copies are removed so the next run starts again from the missing case.
  fs::remove(target);
  fs::remove(fs::path(folders.application_data) / "datum.csv");
}

TEST(ProgramFolders, MakesUniqueEmptyTemporaryFiles) {
  test::ScratchFolder folder;
  // The name keeps the first three characters of the prefix and ends in .tmp. The file is created
  // empty, so a second call cannot pick the same name. A trailing separator on the folder is
  // accepted.
  const std::string first = make_temporary_file_name(folder.path().string(), "~VZgrid").value();
  const std::string second = make_temporary_file_name(folder.path().string() + "/", "~VZ").value();
  EXPECT_NE(first, second);
  const std::string name = fs::path(first).filename().string();
  EXPECT_EQ(name.substr(0, 3), "~VZ");
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  EXPECT_EQ(fs::file_size(first), 0u);
  EXPECT_EQ(fs::path(first).parent_path(), folder.path());
  const auto missing = make_temporary_file_name((folder / "missing").string(), "~VZ");
  ASSERT_FALSE(missing.ok());
  // The failure message carries the system's error text for the missing folder.
  EXPECT_EQ(missing.failure().what(), "cannot create a temporary file in '" +
                                          (folder / "missing").string() +
                                          "': No such file or directory");
  const auto on_a_drive = make_temporary_file_name("C:\\temp", "~VZ");
  ASSERT_FALSE(on_a_drive.ok());
  EXPECT_STREQ(on_a_drive.failure().what(), "the folder C:\\temp cannot be reached");
}

TEST(FileVersion, ComparesVersionTextsNumerically) {
  EXPECT_EQ(compare_version_texts("6.3.0.2665", "6.3.0.2665"), 0);
  EXPECT_EQ(compare_version_texts("6.3.0.2666", "6.3.0.2665"), 1);
  EXPECT_EQ(compare_version_texts("6.10.0.0", "6.9.0.0"), 1);
  EXPECT_EQ(compare_version_texts("6.3", "6.3.0.0"), 0);
  EXPECT_EQ(compare_version_texts("", "6.3.0.2665"), -1);
  EXPECT_EQ(compare_version_texts("7", "6.99.99.99"), 1);
}

}  // namespace
}  // namespace ostrel

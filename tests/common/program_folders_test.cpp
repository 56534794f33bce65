#include "common/program_folders.h"

#include <dlfcn.h>

#include <cstdlib>

#include "common/file_version.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolders, LiveInTheUserDataFolderAndAreCreated) {
  const std::string data = std::getenv("XDG_DATA_HOME");
  const ProgramFolders& folders = set_program_folders();
  EXPECT_EQ(folders.application_data, data + "/Ostrel");
  EXPECT_EQ(folders.program, data + "/Ostrel/Bin");
  EXPECT_EQ(folders.temporary, fs::temp_directory_path().string() + "/");
  EXPECT_TRUE(fs::is_directory(folders.application_data));
  EXPECT_TRUE(fs::is_directory(folders.program));
  EXPECT_EQ(&program_folders(), &folders);
  EXPECT_EQ(special_folder_path(kLocalApplicationDataFolder), data);
  EXPECT_EQ(special_folder_path(kApplicationDataFolder), std::getenv("XDG_CONFIG_HOME"));
  EXPECT_EQ(special_folder_path(12345), "");
  EXPECT_TRUE(fs::is_directory(executable_folder()));
}

TEST(ProgramFolders, LocatesDataFilesAndCopiesThemIntoPlace) {
  const ProgramFolders& folders = set_program_folders();
  const std::string target = folders.program + "/datum.csv";
  fs::remove(target);
  EXPECT_EQ(locate_data_file(target), "");
  test::write_file(fs::path(folders.application_data) / "datum.csv", "Name,Dx\n");
  EXPECT_EQ(locate_data_file(target), target);
  EXPECT_EQ(test::read_file(target), "Name,Dx\n");
  // Present at the target: returned as it is.
  test::write_file(target, "changed");
  EXPECT_EQ(locate_data_file("  " + target + "  "), target);
  EXPECT_EQ(test::read_file(target), "changed");
  EXPECT_EQ(locate_data_file("   "), "");
  // A target that cannot be written: the copy found is returned instead.
  EXPECT_EQ(locate_data_file("C:\\Bin\\Ostrel\\datum.csv"), folders.program + "/datum.csv");
  fs::remove(target);
  fs::remove(fs::path(folders.application_data) / "datum.csv");
}

TEST(ProgramFolders, MakesUniqueEmptyTemporaryFiles) {
  test::ScratchFolder folder;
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
  EXPECT_EQ(missing.failure().what(), "cannot create a temporary file in '" +
                                          (folder / "missing").string() +
                                          "': No such file or directory");
  const auto on_a_drive = make_temporary_file_name("C:\\temp", "~VZ");
  ASSERT_FALSE(on_a_drive.ok());
  EXPECT_STREQ(on_a_drive.failure().what(), "the folder C:\\temp cannot be reached");
}

TEST(ProgramFolders, LoadsLibrariesAndSaysWhenOneIsMissing) {
  RecordingPrompt prompt;
  void* maths = load_library_checked("libm.so.6", prompt);
  EXPECT_NE(maths, nullptr);
  EXPECT_TRUE(prompt.entries().empty());
  if (maths != nullptr) ::dlclose(maths);
  EXPECT_EQ(load_library_checked("Zarn_Intel_Win32.dll", prompt), nullptr);
  EXPECT_EQ(prompt.last_text(), " Loadlib error return for Zarn_Intel_Win32.dll : 0");
}

std::string version_block(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  auto word = [](std::uint32_t w) {
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF),
                       static_cast<char>((w >> 16) & 0xFF), static_cast<char>(w >> 24)};
  };
  return word(0xFEEF04BD) + word(0x00010000) + word((std::uint32_t{a} << 16) | b) +
         word((std::uint32_t{c} << 16) | d) + std::string(36, '\0');
}

TEST(FileVersion, ReadsTheFixedVersionOfALibraryFile) {
  test::ScratchFolder folder;
  // Put the block across the reader's 64 KiB chunk boundary.
  const std::string bytes = "MZ" + std::string(65530, '\x90') + version_block(6, 3, 0, 2665);
  test::write_file(folder / "geodist.dll", bytes);
  EXPECT_EQ(file_version_text((folder / "geodist.dll").string()), "6.3.0.2665");
  test::write_file(folder / "plain.txt", "no version here");
  EXPECT_EQ(file_version_text((folder / "plain.txt").string()), "");
  test::write_file(folder / "big.dll", version_block(40000, 1, 0, 0));
  EXPECT_EQ(file_version_text((folder / "big.dll").string()), "");
  EXPECT_EQ(file_version_text((folder / "missing.dll").string()), "");
  EXPECT_EQ(file_version_text(folder.path().string()), "");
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

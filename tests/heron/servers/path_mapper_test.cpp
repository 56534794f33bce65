// Windows paths of the settings onto folders of this system, and Heron's command line.
#include "heron/servers/path_mapper.h"

#include <gtest/gtest.h>

#include "common/settings_store.h"
#include "heron/program/command_line.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

// Drive letters are upper-cased under the drive root. A UNC name whose host is HOST (any case) or
// "." is read as that drive. Any other host goes under the share root with only the host
// lower-cased ("\\Files\\Work" gives files/Work). Paths already native pass through, and a
// backslash-rooted path lands at this system's root, so the mapping turns backslashes into slashes
// without needing the folders to exist.
TEST(PathMapper, MapsDrivesSharesAndNativePaths) {
  const PathMapper mapper("/roots/drives", "/roots/shares", "HOST");
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\temp\\inv_temp\\Job_000001\\", "/roots/drives/C/temp/inv_temp/Job_000001/"},
      {"c:\\temp", "/roots/drives/C/temp"},
      {"D:", "/roots/drives/D"},
      {"C:\\", "/roots/drives/C/"},
      {"\\\\HOST\\C\\temp\\inv_temp\\Job_000001\\", "/roots/drives/C/temp/inv_temp/Job_000001/"},
      {"\\\\host\\d\\x", "/roots/drives/D/x"},
      {"\\\\.\\C\\x", "/roots/drives/C/x"},
      {"\\\\files\\work\\Job_000001\\", "/roots/shares/files/work/Job_000001/"},
      {"\\\\Files\\Work", "/roots/shares/files/Work"},
      {"\\\\other\\C\\x", "/roots/shares/other/C/x"},
      {"/home/geo/inv/", "/home/geo/inv/"},
      {"inv\\tile0101", "inv/tile0101"},
      // The root of this computer's file system, as the work drive "/" gives it.
      {"\\scratch\\inv_temp\\Job_000001\\", "/scratch/inv_temp/Job_000001/"},
      // A folder typed on the command line stays as it is given.
      {"/data/inv/../tile0101/", "/data/inv/../tile0101/"},
  };
  for (const auto& [windows, native] : cases) {
    const auto mapped = mapper.native(windows);
    ASSERT_TRUE(mapped) << windows;
    EXPECT_EQ(mapped->string(), native) << windows;
  }
  // Every ".." in a Windows-form path is refused, even "\tmp\a\..\b", which stays inside. So are a
  // mixed-slash ".." and a UNC name with no share or an empty host. Only a native path typed with
  // slashes keeps its "..".
  for (const std::string bad :
       {"", "C:\\..\\etc", "C:\\a\\..\\..\\b", "\\\\files\\..\\x", "\\\\files", "\\\\\\share",
        "\\\\files\\a/..\\..\\x", "\\\\..\\share\\x", "\\tmp\\a\\..\\b",
        "\\tmp\\..\\etc\\Job_000007\\"}) {
    EXPECT_FALSE(mapper.native(bad)) << bad;
  }
}

// With no PathMapping settings, both roots fall back to $HOME/Ostrel.
TEST(PathMapper, RootsComeFromTheSettingsOrTheHomeFolder) {
  const PathMapper defaults = PathMapper::from_settings("HOST");
  const std::filesystem::path home = std::getenv("HOME");
  EXPECT_EQ(defaults.drive_root(), home / "Ostrel" / "drives");
  EXPECT_EQ(defaults.share_root(), home / "Ostrel" / "shares");

  ScratchFolder folder;
  save_setting("PathMapping", "DriveRoot", (folder / "drives").string());
  save_setting("PathMapping", "ShareRoot", (folder / "shares").string());
  const PathMapper mapper = PathMapper::from_settings("HOST");
  // E need not exist on disk to be mapped; mapped_drives, by contrast, lists only folders present
  // under the drive root.
  EXPECT_EQ(mapper.native("E:\\x")->string(), (folder / "drives" / "E" / "x").string());
  EXPECT_TRUE(mapper.mapped_drives().empty());
  std::filesystem::create_directories(folder / "drives" / "D");
  std::filesystem::create_directories(folder / "drives" / "C");
  std::filesystem::create_directories(folder / "drives" / "not-a-drive");
  // Only single-letter folders count, and they come back sorted: D was made before C, yet C comes
  // first; "not-a-drive" is skipped.
  EXPECT_EQ(mapper.mapped_drives(), (std::vector<char>{'C', 'D'}));
  // The saved roots are removed so that tests run later in this process see the home-folder
  // defaults again.
  SettingsStore().remove("PathMapping", "DriveRoot");
  SettingsStore().remove("PathMapping", "ShareRoot");
}

// command_text joins every argument after the program name with single spaces. command_line_folder
// takes what lies between the first pair of quotes, or else the whole text. Empty text gives no
// folder, an empty quoted pair gives an empty folder, and an unclosed quote throws Failure.
TEST(CommandLine, TakesTheQuotedOrTheWholeText) {
  EXPECT_EQ(command_text({"heron"}), "");
  EXPECT_EQ(command_text({"heron", "\"C:\\inv\\\""}), "\"C:\\inv\\\"");
  EXPECT_EQ(command_text({"heron", "/data/my", "inv/"}), "/data/my inv/");
  EXPECT_FALSE(command_line_folder(""));
  EXPECT_EQ(command_line_folder("\"C:\\inv\\tile0101\\\" ignored"), "C:\\inv\\tile0101\\");
  EXPECT_EQ(command_line_folder("/data/my inv/"), "/data/my inv/");
  EXPECT_EQ(command_line_folder("\"\""), "");
  EXPECT_THROW(command_line_folder("\"C:\\inv\\"), Failure);
}

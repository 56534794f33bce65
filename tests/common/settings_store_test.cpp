/*
 * Checks SettingsStore, an INI-style store of named string values grouped in sections. It runs
 * against files in scratch folders and against the application's own store under XDG_CONFIG_HOME.
 * Names and sections compare without letter case, and reads of missing data give a default instead
 * of failing. Writes throw FileError when the file cannot be written or is not a regular file.
 * Further tests cover awkward characters, garbled files, two processes saving at once, and stores
 * that are pipes or links to devices.
 */
#include "common/settings_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "fileio/file_error.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

using namespace std::string_literals;

TEST(SettingsStore, MissingSettingsReadAsNoValue) {
  test::ScratchFolder folder;
  const auto store = SettingsStore::in_file(folder / "none" / "settings.ini");
  // With no file, get gives the text "<no value>" unless a default is passed.
  EXPECT_EQ(store.get("Kestrel", "CWD"), "<no value>");
  EXPECT_EQ(store.get("Kestrel", "CWD", "fallback"), "fallback");
  EXPECT_TRUE(store.list("Projection").empty());
  store.remove("Kestrel", "CWD");  // nothing to delete: no error, no file
  EXPECT_FALSE(std::filesystem::exists(store.file()));
}

TEST(SettingsStore, SavesReadsAndDeletesWithoutLetterCase) {
  test::ScratchFolder folder;
  const auto store = SettingsStore::in_file(folder / "settings.ini");
  store.save("Kestrel", "CWD", "/home/u/work");
  store.save("kestrel", "MRU1", "a.inp");
  EXPECT_EQ(store.get("KESTREL", "cwd"), "/home/u/work");
  // Saving under another spelling replaces the value but keeps the first spelling of the name and
  // its place in the list.
  store.save("Kestrel", "cwd", "/elsewhere");
  EXPECT_EQ(store.list("Kestrel"),
            (std::vector<Setting>{{"CWD", "/elsewhere"}, {"MRU1", "a.inp"}}));
  store.remove("KESTREL", "Cwd");
  EXPECT_EQ(store.get("Kestrel", "CWD"), "<no value>");
  store.remove("Kestrel", "NotThere");
  store.remove("NoSection", "x");
  EXPECT_EQ(store.list("Kestrel"), (std::vector<Setting>{{"MRU1", "a.inp"}}));
}

TEST(SettingsStore, DeletesSeveralValuesInOneGo) {
  test::ScratchFolder folder;
  const auto store = SettingsStore::in_file(folder / "settings.ini");
  store.save_all("Projection", {{"A|x", "1"}, {"b", "2"}, {"C", "3"}, {"d", "4"}});
  store.save("Other", "B", "kept");
  // Matching ignores letter case for the section and every name, and missing names are skipped, so
  // only C survives here. An empty list or an unknown section changes nothing.
  store.remove_all("projection", {"B", "a|X", "missing", "d"});
  EXPECT_EQ(store.list("Projection"), (std::vector<Setting>{{"C", "3"}}));
  EXPECT_EQ(store.get("Other", "B"), "kept");
  store.remove_all("Projection", {});
  store.remove_all("NoSection", {"C"});
  EXPECT_EQ(store.list("Projection"), (std::vector<Setting>{{"C", "3"}}));
}

TEST(SettingsStore, KeepsAnyCharacterInNamesAndValues) {
  test::ScratchFolder folder;
  const auto store = SettingsStore::in_file(folder / "settings.ini");
  const std::vector<Setting> awkward = {
      {"UTM 33N / WGS 84 | x=y; z", "a;b;c=d|e/f"},
      {"[bracketed]", "line one\nline two\r\n"},
      {"back\\slash", "\\n is not a line end"},
      {"  padded  ", "  kept  "},
      {"", "empty name"},
      {"tab\tname", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& s : awkward) store.save("Projection", s.name, s.value);
  // Every awkward name and value comes back unchanged, including line breaks, brackets and blanks
  // at either end.
  for (const auto& s : awkward) EXPECT_EQ(store.get("Projection", s.name), s.value) << s.name;
  // Listing skips names that are blank.
  const auto listed = store.list("Projection");
  ASSERT_EQ(listed.size(), awkward.size() - 1);
  EXPECT_EQ(listed[0], awkward[0]);
  // The empty name at index 4 is not listed, so awkward[5] moves up to index 4.
  EXPECT_EQ(listed[4], awkward[5]);
  // Odd section names are kept apart too.
  store.save("a]b", "k", "1");
  store.save("a", "k", "2");
  EXPECT_EQ(store.get("a]b", "k"), "1");
  EXPECT_EQ(store.get("a", "k"), "2");
}

TEST(SettingsStore, ReadsValuesUpToANul) {
  test::ScratchFolder folder;
  const auto store = SettingsStore::in_file(folder / "settings.ini");
  store.save("IGRF", "Place", "1;2\0hidden"s);
  // Only the text before the NUL is returned and listed.
  EXPECT_EQ(store.get("IGRF", "Place"), "1;2");
  EXPECT_EQ(store.list("IGRF"), (std::vector<Setting>{{"Place", "1;2"}}));
}

TEST(SettingsStore, SurvivesAGarbledFile) {
  test::ScratchFolder folder;
  std::string junk = "no section=1\n[unclosed\nkey=v\n=\n\\\n[\n";
  // The bytes i*7 wrap around in char, so the file holds many kinds of byte, control and high ones
  // included.
  for (int i = 0; i < 512; ++i) junk.push_back(static_cast<char>(i * 7));
  test::write_file(folder / "settings.ini", junk);
  const auto store = SettingsStore::in_file(folder / "settings.ini");
  // The unclosed header still opens section "unclosed", so the key after it is read. Saving into
  // the file afterwards still works.
  EXPECT_EQ(store.get("unclosed", "key"), "v");
  store.save("Kestrel", "CWD", "x");
  EXPECT_EQ(store.get("Kestrel", "CWD"), "x");
}

TEST(SettingsStore, TwoProcessesSavingAtOnceBothKeepTheirValues) {
  test::ScratchFolder folder;
  const auto file = folder / "settings.ini";
  constexpr int kSaves = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Each child saves kSaves names of its own into the same file and leaves with _exit. That way
    // exit handlers do not run in the child and output buffered before the fork is not flushed
    // again.
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      const auto store = SettingsStore::in_file(file);
      for (int i = 0; i < kSaves; ++i) {
        store.save("Race", "p" + std::to_string(c) + "_" + std::to_string(i), std::to_string(i));
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 2 × 60 = 120 names means no save from one process overwrote those of the other.
  EXPECT_EQ(SettingsStore::in_file(file).list("Race").size(), 2u * kSaves);
}

TEST(SettingsStore, SaveFailsLoudlyWhenTheStoreCannotBeWritten) {
  const auto store = SettingsStore::in_file("/proc/ostrel-no-such-folder/settings.ini");
  // The folder under /proc cannot be made, so save throws. remove on a file that cannot exist does
  // nothing and does not throw.
  EXPECT_THROW(store.save("Kestrel", "CWD", "x"), FileError);
  EXPECT_NO_THROW(store.remove("Kestrel", "CWD"));
}

TEST(SettingsStore, AStoreThatIsNoPlainFileReadsAsDefaultsAndIsNotSavedInto) {
  // A pipe once held the program before its window appeared, and a link to /dev/zero was
  // read without end; the alarm fails the test instead of hanging it.
  test::ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe.ini").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.ini");
  ::alarm(10);
  for (const char* name : {"pipe.ini", "zero.ini"}) {
    SCOPED_TRACE(name);
    const auto store = SettingsStore::in_file(folder / name);
    // Reads from a pipe or a device link fall back to the default and an empty list without
    // blocking.
    EXPECT_EQ(store.get("ClusterController", "JobID", "1"), "1");
    EXPECT_TRUE(store.list("Projection").empty());
    try {
      store.save("ClusterController", "JobID", "2");
      ADD_FAILURE() << "saved";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(),
                "cannot read '" + (folder / name).string() + "': it is not a regular file");
    }
  }
  ::alarm(0);
  // The pipe and the link are still in place afterwards, so the failed save did not replace them
  // with a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "zero.ini"));
}

TEST(SettingsStore, ApplicationStoreLivesInTheUserConfigurationFolder) {
  // The test main points XDG_CONFIG_HOME at a private folder.
  const std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
  // The default store lives in Ostrel/settings.ini below XDG_CONFIG_HOME.
  EXPECT_EQ(SettingsStore().file(), config / "Ostrel" / "settings.ini");
  EXPECT_EQ(get_setting("Kestrel", "CWD"), "<no value>");
  save_setting("Kestrel", "CWD", "/data");
  save_setting("Projection", "UTM", "1;2");
  save_setting("Projection", "Lambert", "3;4");
  EXPECT_EQ(get_setting("Kestrel", "CWD"), "/data");
  EXPECT_EQ(SettingsStore().list("Projection"),
            (std::vector<Setting>{{"UTM", "1;2"}, {"Lambert", "3;4"}}));
  EXPECT_TRUE(SettingsStore().list("Missing").empty());
  // A store with another name is a different file. It sees none of the default store's settings,
  // and removing from it leaves them alone.
  EXPECT_TRUE(SettingsStore("Other").list("Projection").empty());
  SettingsStore().remove("Projection", "UTM");
  SettingsStore("Nobody").remove("Projection", "UTM");
  EXPECT_EQ(SettingsStore().list("Projection").size(), 1u);
  // The slash in the name is replaced by an underscore, so the store stays one folder below the
  // configuration folder.
  EXPECT_EQ(SettingsStore("../escape").file(), config / ".._escape" / "settings.ini");
}

}  // namespace
}  // namespace ostrel

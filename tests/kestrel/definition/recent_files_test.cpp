/*
 * Tests the recent-file list that is stored under section Kestrel, keys MRU1 to MRU6.
 * add_file_to_MRU puts a new name first, moves a listed name to the top, drops the oldest past
 * six, and writes all six values each time. read_recent_files rebuilds the list from the store,
 * and recent_file_caption numbers the entries from 1. A store that cannot be written makes the add
 * return -1 and give one message, while the list in memory still changes.
 */
#include "kestrel/definition/recent_files.h"

#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using ostrel::test::ScratchFolder;
using names = std::vector<std::string>;

// Returns the six stored values.
names stored(const SettingsStore& store) {
  // Reads all six keys; the expectations show that keys never written come back as empty strings.
  names values;
  for (int i = 1; i <= 6; ++i) values.push_back(store.get("Kestrel", "MRU" + std::to_string(i)));
  return values;
}

class RecentFiles : public ::testing::Test {
 protected:
  // Adds each name in turn.
  void add(const names& files) {
    // An ASSERT here ends only this helper, not the test; every add must return 0.
    for (const auto& file : files) ASSERT_EQ(add_file_to_MRU(list, file, store, messages), 0);
  }

  ScratchFolder folder;
  // Members are built in declaration order, so the folder exists before the store that lives in
  // it, and each test starts with no stored values.
  SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  RecordingPrompt messages;
  recent_file_list list;
};

TEST_F(RecentFiles, KeepTheSixNewestFirst) {
  add({"a.inp", "b.inp", "c.inp"});
  EXPECT_EQ(list.entries, (names{"c.inp", "b.inp", "a.inp"}));
  EXPECT_EQ(stored(store), (names{"c.inp", "b.inp", "a.inp", "", "", ""}));

  add({"d.inp", "e.inp", "f.inp", "g.inp"});  // a seventh drops the oldest
  EXPECT_EQ(list.entries, (names{"g.inp", "f.inp", "e.inp", "d.inp", "c.inp", "b.inp"}));
  EXPECT_EQ(stored(store), list.entries);
  EXPECT_TRUE(messages.entries().empty());
}

TEST_F(RecentFiles, MoveAListedFileToTheTop) {
  add({"a.inp", "b.inp", "c.inp", "d.inp"});
  // b moves to the top and the others keep their order among themselves.
  add({"b.inp"});  // the third entry
  EXPECT_EQ(list.entries, (names{"b.inp", "d.inp", "c.inp", "a.inp"}));

  store.save("Kestrel", "MRU2", "changed elsewhere");
  // Even when the name is already first, all six values are written again, which overwrites the
  // value saved elsewhere.
  add({"b.inp"});  // the first entry: the list stays, the values are all written again
  EXPECT_EQ(list.entries, (names{"b.inp", "d.inp", "c.inp", "a.inp"}));
  EXPECT_EQ(stored(store), (names{"b.inp", "d.inp", "c.inp", "a.inp", "", ""}));

  // Names compare with case, so B.inp and b.inp are two entries.
  add({"B.inp"});  // letter case makes another name
  EXPECT_EQ(list.entries, (names{"B.inp", "b.inp", "d.inp", "c.inp", "a.inp"}));
}

TEST_F(RecentFiles, ReadBackTheFilesThatStillExist) {
  // Writes a small file so that the name exists, and returns its full path.
  const auto file = [this](const char* name) {
    ostrel::test::write_file(folder / name, "Version 3.0\r\n");
    return (folder / name).string();
  };
  add({file("one.inp"), file("two.inp"), file("three.inp")});
  EXPECT_EQ(read_recent_files(store).entries, list.entries);

  // The list stops at the first empty value and leaves out files that are gone.
  store.save_all("Kestrel", {{"MRU1", file("one.inp")},
                             {"MRU2", (folder / "gone.inp").string()},
                             {"MRU3", file("two.inp")},
                             {"MRU4", ""},
                             {"MRU5", file("three.inp")}});
  // gone.inp is left out, and the empty MRU4 ends the list, so three.inp in MRU5 is never read.
  EXPECT_EQ(read_recent_files(store).entries, (names{file("one.inp"), file("two.inp")}));
  // A settings file that does not exist gives an empty list.
  EXPECT_TRUE(read_recent_files(SettingsStore::in_file(folder / "none.ini")).entries.empty());
}

TEST_F(RecentFiles, CaptionEachEntryWithItsNumber) {
  add({"/data/a.inp", "/data/b.inp"});
  EXPECT_EQ(recent_file_caption(list, 0), "1: /data/b.inp");
  EXPECT_EQ(recent_file_caption(list, 1), "2: /data/a.inp");
}

TEST_F(RecentFiles, ReportAStoreThatCannotBeWritten) {
  ostrel::test::write_file(folder / "file", "");
  // The settings path lies under a regular file, so the store cannot be written.
  const SettingsStore unwritable = SettingsStore::in_file(folder / "file" / "settings.ini");
  EXPECT_EQ(add_file_to_MRU(list, "a.inp", unwritable, messages), -1);
  // The list in memory takes the name even though the store failed.
  EXPECT_EQ(list.entries, (names{"a.inp"}));
  ASSERT_EQ(messages.entries().size(), 1u);
  EXPECT_TRUE(
      messages.last_text().starts_with("An error occurred adding the filr name to the MRU list: "))
      << messages.last_text();
}

}  // namespace
}  // namespace ostrel::kestrel

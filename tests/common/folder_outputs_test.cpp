/*
 * Tests FolderOutputs, which, when it is destroyed, removes what a run wrote in a folder after it
 * was constructed, unless keep was called. Entries that were present at construction stay, and a
 * file removed and rewritten counts as new. spare exempts a file, and wrote adds a file outside
 * the folder to the removal. A link is removed without touching its target.
 */
#include "common/folder_outputs.h"

#include <set>

#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Lists every entry under the folder as a relative path, so a comparison shows exactly what
// survived.
std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

TEST(FolderOutputs, RemovesOnlyWhatTheRunWroteAndNeverFollowsLinks) {
  test::ScratchFolder scratch;
  const fs::path out = scratch / "out";
  const fs::path elsewhere = scratch / "elsewhere";
  fs::create_directories(out / "old");
  fs::create_directories(elsewhere);
  test::write_file(out / "kept.txt", "earlier");
  test::write_file(out / "replaced.txt", "earlier");
  test::write_file(elsewhere / "target.txt", "not ours");
  test::write_file(scratch / "outside.txt", "earlier");
  {
    FolderOutputs outputs(out);
    // The run replaces a file, writes new ones, makes folders and a link, and writes a file
    // outside the folder and a log it spares.
    fs::remove(out / "replaced.txt");
    test::write_file(out / "replaced.txt", "this run");
    test::write_file(out / "new.txt", "this run");
    fs::create_directories(out / "tile0101" / "deeper");
    test::write_file(out / "tile0101" / "deeper" / "model.sus", "this run");
    // Only the link is removed, so target.txt in elsewhere stays.
    fs::create_directory_symlink(elsewhere, out / "link");
    test::write_file(out / "run.log", "why it failed");
    outputs.spare(out / "run.log");
    test::write_file(scratch / "points.dat", "this run");
    outputs.wrote(scratch / "points.dat");
  }
  // old stays, though empty, because it existed before the run. tile0101 and deeper go with
  // model.sus.
  EXPECT_EQ(tree(out), (std::set<std::string>{"kept.txt", "old", "run.log"}));
  EXPECT_EQ(test::read_file(elsewhere / "target.txt"), "not ours");
  EXPECT_FALSE(fs::exists(scratch / "points.dat"));
  EXPECT_TRUE(fs::exists(scratch / "outside.txt"));

  // A folder the run made goes with its files; a kept run leaves everything.
  {
    // The folder does not exist yet at construction, so the whole folder counts as the run's and
    // is removed.
    FolderOutputs outputs(scratch / "made");
    fs::create_directory(scratch / "made");
    test::write_file(scratch / "made" / "a.txt", "this run");
  }
  EXPECT_FALSE(fs::exists(scratch / "made"));
  {
    FolderOutputs outputs(scratch / "made");
    fs::create_directory(scratch / "made");
    test::write_file(scratch / "made" / "a.txt", "this run");
    // keep stops every removal, including the folder the run made.
    outputs.keep();
  }
  EXPECT_TRUE(fs::exists(scratch / "made" / "a.txt"));
}

}  // namespace
}  // namespace ostrel

/*
 * Tests the file dialog helpers. A "description|pattern|..." filter is split into pairs, and files
 * are chosen to open or save through a RecordingFileDialogs that records each request and replays
 * queued choices. A choice can also be copied into a TextValue box, and a typed name is checked.
 * The fixture makes folders a and b in a scratch folder, works from its canonical root and
 * restores the current folder after each test. Several tests confirm that a choice leaves the
 * current folder where it was.
 */
#include "common/file_dialogs.h"

#include "common/folders.h"
#include "common/recording_file_dialogs.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFilter = "Inversion Definition Files (*.inp)|*.inp|All files (*.*)|*.*";

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::create_directories(scratch_ / "a");
    fs::create_directories(scratch_ / "b");
    root_ = fs::canonical(scratch_.path()).string();
    fs::current_path(root_);
  }
  void TearDown() override { fs::current_path(previous_); }
  test::ScratchFolder scratch_;
  fs::path previous_;
  std::string root_;
  RecordingFileDialogs dialogs_;
};

TEST(FilterPairs, CountsAndSplitsPairs) {
  EXPECT_EQ(filter_pair_count(kFilter), 2);
  // The count is half the number of parts, rounded half to even. Three parts give 1.5, which
  // becomes 2; five give 2.5, which becomes 2; one part gives 0.5, which becomes 0.
  EXPECT_EQ(filter_pair_count("a|b|c"), 2);      // 1.5 rounds to 2
  EXPECT_EQ(filter_pair_count("a|b|c|d|e"), 2);  // 2.5 rounds to even
  EXPECT_EQ(filter_pair_count("a"), 0);
  const auto pairs = filter_pairs(kFilter);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].description, "Inversion Definition Files (*.inp)");
  EXPECT_EQ(pairs[0].pattern, "*.inp");
  EXPECT_EQ(pairs[1].pattern, "*.*");
  // A trailing description without a pattern gets an empty pattern.
  EXPECT_EQ(filter_pairs("Data|*.a;*.b|Odd").back().pattern, "");
  EXPECT_TRUE(filter_pairs("").empty());
}

TEST_F(FileDialogsTest, CancelLeavesTheNameAndGivesMinusOne) {
  std::string name = "start.inp";
  int status = 1;
  // No queued choice means cancel: status becomes -1 and the name is untouched. A bare file name
  // makes the dialog start in "." with that name filled in.
  choose_open_file(dialogs_, name, kFilter, "Select", status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(name, "start.inp");
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const auto& request = dialogs_.shown()[0].request;
  EXPECT_EQ(request.initial_folder, ".");
  EXPECT_EQ(request.file_name, "start.inp");
  EXPECT_EQ(request.title, "Select");
  EXPECT_EQ(request.filter, kFilter);
}

TEST_F(FileDialogsTest, StatusOnEntrySelectsTheFilterPair) {
  // The status on entry picks filter_index. 1 and 2 select those pairs, while 0, 3 (past the two
  // pairs) and -1 fall back to 1.
  for (const auto& [entry, index] : {std::pair{0, 1}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}}) {
    std::string name;
    int status = entry;
    choose_open_file(dialogs_, name, kFilter, "t", status);
    EXPECT_EQ(dialogs_.shown().back().request.filter_index, index) << entry;
  }
}

TEST_F(FileDialogsTest, ChoiceGivesTheFullNameAndLeavesTheCurrentFolder) {
  std::string name = root_ + "/a/old.inp";
  dialogs_.queue_choice(root_ + "/b/new.inp");
  int status = 0;
  choose_open_file(dialogs_, name, kFilter, "t", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(name, root_ + "/b/new.inp");
  // A full name is split into its folder, with a trailing slash, as the starting folder, and its
  // bare name as the file name.
  EXPECT_EQ(dialogs_.shown()[0].request.initial_folder, root_ + "/a/");
  EXPECT_EQ(dialogs_.shown()[0].request.file_name, "old.inp");
  EXPECT_EQ(current_folder(), root_);

  dialogs_.queue_choice(root_ + "/a/saved.inp");
  std::string save = "x";
  choose_save_file(dialogs_, save, "inp", kFilter, "Save", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(save, root_ + "/a/saved.inp");
  EXPECT_EQ(dialogs_.shown()[1].kind, RecordingFileDialogs::Kind::save);
  EXPECT_EQ(dialogs_.shown()[1].request.default_extension, "inp");
  EXPECT_EQ(current_folder(), root_);

  std::string heron;
  // An explicit starting folder is used when the name is empty.
  choose_open_file(dialogs_, heron, kFilter, "t", status, std::string_view(root_));
  EXPECT_EQ(dialogs_.shown()[2].request.initial_folder, root_);
}

TEST_F(FileDialogsTest, TextBoxChoicesNeverMoveTheCurrentFolder) {
  TextValue box("old.obs");
  std::string name = "old.obs";
  int status = -5;
  dialogs_.queue_choice(root_ + "/a/data.obs");
  // The full chosen path goes into name and only the bare file name into the box. The entry status
  // of -5 is replaced by 0.
  choose_file_into_textbox(dialogs_, "t", kFilter, name, box, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(name, root_ + "/a/data.obs");
  EXPECT_EQ(box.text(), "data.obs");
  EXPECT_EQ(current_folder(), root_);

  dialogs_.queue_choice(root_ + "/b/other.obs");
  choose_file_into_textbox(dialogs_, "t", kFilter, name, box, status);
  EXPECT_EQ(box.text(), "other.obs");
  EXPECT_EQ(current_folder(), root_);

  // Cancelling leaves both the name and the box as they were.
  choose_file_into_textbox(dialogs_, "t", kFilter, name, box, status);  // cancelled
  EXPECT_EQ(status, -1);
  EXPECT_EQ(name, root_ + "/b/other.obs");
  EXPECT_EQ(box.text(), "other.obs");
}

TEST_F(FileDialogsTest, TypedNamesAgreeWithTheFileName) {
  struct Case {
    std::string typed, before, after, shown;
  };
  // Typed text is trimmed first, and blank text clears both. A name differing only in letter case
  // keeps the old path, and a bare new name keeps the old folder. A typed path is normalised by
  // dropping . and resolving .., with either separator, and the box shows only the final name.
  const Case cases[] = {
      {"   ", "/d/x.txt", "", ""},
      {"X.TXT", "/d/x.txt", "/d/x.txt", "X.TXT"},  // same name in other letter case: no change
      {" new.txt ", "/d/x.txt", "/d/new.txt", "new.txt"},
      {"/e/./f/../g.txt", "/d/x.txt", "/e/g.txt", "g.txt"},
      {"C:\\data\\..\\m.txt", "/d/x.txt", "C:\\m.txt", "m.txt"},
  };
  for (const auto& c : cases) {
    TextValue box(c.typed);
    std::string name = c.before;
    check_file_name_textbox(box, name);
    EXPECT_EQ(name, c.after) << c.typed;
    EXPECT_EQ(box.text(), c.shown) << c.typed;
  }
}

}  // namespace
}  // namespace ostrel

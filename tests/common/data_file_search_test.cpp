/*
 * Tests find_definition_data_file, which turns a data file path stored in a definition into one
 * that exists on this machine. It tries by name in the current folder, then beside the definition,
 * then relative to the definition's folder, and only then asks through a file dialog. The fixture
 * builds a scratch tree, makes work the current folder and restores the earlier folder afterwards.
 * RecordingFileDialogs and RecordingPrompt replay queued choices and answers and record what was
 * shown. RelocationMemory carries what one choice teaches into later searches.
 */
#include "common/data_file_search.h"

#include "common/folders.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class DataFileSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The canonical root lets expected paths match what current_path reports, even when the
    // scratch folder is reached through a link.
    root_ = fs::canonical(scratch_.path()).string();
    for (const char* folder :
         {"defs/sub", "defs/data", "work", "moved/tree/data", "moved/tree/other"}) {
      fs::create_directories(scratch_ / folder);
    }
    fs::current_path(root_ + "/work");
  }
  void TearDown() override { fs::current_path(previous_); }

  // Gives the search's status: 0 when the path was settled (possibly by clearing it), and -1 when
  // the user chose to stop reading.
  int locate(std::string& path, const std::string& definition = {}) {
    return find_definition_data_file("Observed Data File", path, definition, memory_, dialogs_,
                                     prompt_);
  }
  void touch(const std::string& relative) { test::write_file(root_ + "/" + relative, "x"); }

  test::ScratchFolder scratch_;
  fs::path previous_;
  std::string root_;
  RelocationMemory memory_;
  RecordingFileDialogs dialogs_;
  RecordingPrompt prompt_;
};

TEST_F(DataFileSearch, FindsTheFileBesideOrAboveTheDefinition) {
  const std::string definition = root_ + "/defs/sub/inv.inp";
  touch("work/here.obs");
  touch("defs/sub/beside.obs");
  touch("defs/data/above.obs");
  // The stored folder is ignored, and the name here.obs is found in the current folder, work.
  std::string path = "C:\\lost\\here.obs";
  EXPECT_EQ(locate(path, definition), 0);
  EXPECT_EQ(path, root_ + "/work/here.obs");
  path = "D:\\gone\\beside.obs";
  EXPECT_EQ(locate(path, definition), 0);
  EXPECT_EQ(path, root_ + "/defs/sub/beside.obs");
  // The relative part data\above.obs is not found in defs/sub beside the definition, but one
  // folder up, under defs.
  path = "data\\above.obs";
  EXPECT_EQ(locate(path, definition), 0);
  EXPECT_EQ(path, root_ + "/defs/data/above.obs");
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_EQ(fs::current_path(), root_ + "/work");
}

TEST_F(DataFileSearch, LearnsAMovedTreeFromOneChoice) {
  touch("moved/tree/data/a.obs");
  touch("moved/tree/data/b.obs");
  touch("moved/tree/other/c.obs");
  std::string path = "C:\\old\\tree\\data\\a.obs";
  dialogs_.queue_choice(root_ + "/moved/tree/data/a.obs");
  EXPECT_EQ(locate(path), 0);
  EXPECT_EQ(path, root_ + "/moved/tree/data/a.obs");
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  const auto& request = dialogs_.shown()[0].request;
  EXPECT_EQ(request.title, "Could not find Observed Data File please specify its location");
  EXPECT_EQ(request.filter, "Data files (*.obs)|*.obs|All files (*.*)|*.*");
  EXPECT_EQ(memory_.located_folder, root_ + "/moved/tree/data/");
  EXPECT_EQ(memory_.old_prefix, "C:\\old\\");
  EXPECT_EQ(memory_.new_prefix, root_ + "/moved/");
  // The dialog moved into the chosen folder; the search puts the folder back.
  EXPECT_EQ(fs::current_path(), root_ + "/work");

  path = "C:\\old\\tree\\data\\b.obs";
  EXPECT_EQ(locate(path), 0);
  EXPECT_EQ(path, root_ + "/moved/tree/data/b.obs");
  path = "C:\\old\\tree\\other\\c.obs";
  EXPECT_EQ(locate(path), 0);
  EXPECT_EQ(path, root_ + "/moved/tree/other/c.obs");
  EXPECT_EQ(dialogs_.shown().size(), 1u);
}

TEST_F(DataFileSearch, CancellingAsksWhetherToStopReading) {
  std::string path = "C:\\nowhere\\x";
  // With no queued choice the dialog counts as cancelled.
  EXPECT_EQ(locate(path), -1);  // cancelled, and Yes (the default) stops reading
  EXPECT_EQ(prompt_.last_text(), "Cancel reading rest of specification file?");
  // The name x has no extension, so the filter offers all files only.
  EXPECT_EQ(dialogs_.shown()[0].request.filter, "All files (*.*)|*.*");
  EXPECT_EQ(path, "C:\\nowhere\\x");

  prompt_.queue_answer(Answer::no);
  // Answering No keeps reading, but the path is cleared and the status is 0.
  EXPECT_EQ(locate(path), 0);
  EXPECT_EQ(path, "");

  path = "C:\\nowhere\\y.obs";
  // A chosen file that does not exist also clears the path instead of keeping the choice.
  dialogs_.queue_choice(root_ + "/not/there.obs");
  EXPECT_EQ(locate(path), 0);
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace ostrel

// "Read setup" and "Save setup" through recorded dialogs and prompts.
#include "heron/records/setup_commands.h"

#include <gtest/gtest.h>

#include "common/folders.h"
#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

// Each test starts from a server list holding "alpha/2/8", the same name again in capitals and a
// bare "beta", so a save's rewrite of the list shows in the settings box and in the file.
class SetupCommands : public ::testing::Test {
 protected:
  SetupCommands() { values.server_list.set_text("alpha/2/8\r\nALPHA\r\nbeta"); }
  SettingsValues values;
  RecordingFileDialogs dialogs;
  RecordingPrompt prompt;
  // Every file the tests write or read lies under this scratch folder.
  ScratchFolder folder;
};

}  // namespace

TEST_F(SetupCommands, SaveAddsTheExtensionAndWritesTheRewrittenList) {
  // Taken before the dialog so the test can check that saving leaves the process's current folder
  // where it was.
  const std::string before = current_folder();
  dialogs.queue_choice((folder / "jobs").string());
  // The save rewrites the server list box itself, not only the file it writes.
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const FileDialogRequest& request = dialogs.shown()[0].request;
  EXPECT_EQ(dialogs.shown()[0].kind, RecordingFileDialogs::Kind::save);
  EXPECT_EQ(request.title, "Select the parameter file to create");
  EXPECT_EQ(request.filter, "Setup Files (*.inp)|*.inp|All files (*.*)|*.*");
  EXPECT_EQ(request.default_extension, "inp");
  EXPECT_TRUE(prompt.entries().empty());
  // Traced: "ALPHA" joins "alpha/2/8" as one more, giving alpha/3/8, and the bare "beta" becomes
  // beta/1/0.
  EXPECT_EQ(values.server_list.text(), "alpha/3/8\r\nbeta/1/0");
  const std::string text = read_file(folder / "jobs.inp");
  EXPECT_NE(text.find("\r\nServerList\r\nalpha/3/8\r\nbeta/1/0\r\n"), std::string::npos);
  // 33 characters is the whole first line, its CR LF included.
  EXPECT_EQ(text.substr(0, 33), "Gantry_Controller settings V1.0\r\n");
  EXPECT_EQ(current_folder(), before);

  // A chosen name that already has an extension keeps it: no ".inp" is added.
  dialogs.queue_choice((folder / "jobs.txt").string());
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);
  EXPECT_TRUE(std::filesystem::exists(folder / "jobs.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "jobs.txt.inp"));
}

// Answering no leaves the existing file as it was; answering yes replaces it.
TEST_F(SetupCommands, SaveAsksBeforeReplacingAFile) {
  write_file(folder / "jobs.inp", "keep me");
  dialogs.queue_choice((folder / "jobs.inp").string());
  prompt.queue_answer(Answer::no);
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);
  ASSERT_EQ(prompt.entries().size(), 1u);
  EXPECT_EQ(prompt.entries()[0].text, "That file already, exists, overwrite?");
  EXPECT_EQ(prompt.entries()[0].buttons, Buttons::yes_no);
  EXPECT_EQ(read_file(folder / "jobs.inp"), "keep me");

  dialogs.queue_choice((folder / "jobs.inp").string());
  prompt.queue_answer(Answer::yes);
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);
  EXPECT_EQ(read_file(folder / "jobs.inp").substr(0, 6), "Gantry");
}

TEST_F(SetupCommands, SaveStopsAtAFailedCheckAndReportsAFailedWrite) {
  // An empty job ID fails the check, so no file dialog is shown at all.
  values.job_id.set_text("");
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"No job ID has been specified"}));

  values.job_id.set_text("5");
  // Cleared so the entry count below covers only the second save.
  prompt.clear();
  // The folder "missing" does not exist, so the write fails after the dialog.
  dialogs.queue_choice((folder / "missing" / "jobs.inp").string());
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);
  ASSERT_EQ(prompt.entries().size(), 1u);
  // 45 characters is the prefix up to and including the space after the colon.
  EXPECT_EQ(prompt.last_text().substr(0, 45), "An error occurred while saving the settings: ");
}

TEST_F(SetupCommands, ReadRoundTripsWhatSaveWrote) {
  values.job_id.set_text("000077");
  values.work_drive.set_text("E");
  values.network_share.set_text("\\\\files\\work");
  values.max_tasks.set_text("40");
  values.use_rpc.set_checked(false);
  dialogs.queue_choice((folder / "setup.inp").string());
  save_setup(values.boxes(), "HOST", "", dialogs, prompt);

  SettingsValues read;
  dialogs.queue_choice((folder / "setup.inp").string());
  read_setup(read.boxes(), dialogs, prompt);
  EXPECT_EQ(dialogs.shown().back().kind, RecordingFileDialogs::Kind::open);
  EXPECT_EQ(dialogs.shown().back().request.title, "Select the parameter file to read");
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"The definitions have been loaded"}));
  EXPECT_EQ(read.job_id.text(), "000077");
  EXPECT_EQ(read.work_drive.text(), "E");
  EXPECT_EQ(read.work_folder.text(), "\\temp\\inv_temp");
  EXPECT_EQ(read.network_share.text(), "\\\\files\\work");
  EXPECT_EQ(read.max_tasks.text(), "40");
  EXPECT_FALSE(read.use_rpc.checked());
  // The list read back is the rewritten one, since the save changed the box before writing.
  EXPECT_EQ(read.server_list.text(), "alpha/3/8\r\nbeta/1/0");

  prompt.clear();
  // No choice is queued, so the dialog is cancelled and read_setup shows no prompt.
  read_setup(read.boxes(), dialogs, prompt);  // cancelled
  EXPECT_TRUE(prompt.entries().empty());
}

/*
 * Checks the save command for a chosen file name. It writes the definition and adds an .inp
 * extension only when the name has none. It asks before replacing an existing file, and it records
 * a successful save in the recent-file list and in the settings store. It returns 0 for a save, 1
 * when the user declines to overwrite, and -1 for a failed write, which leaves both lists
 * untouched.
 */
#include "kestrel/definition/definition_file_commands.h"

#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using ostrel::test::read_file;
using ostrel::test::ScratchFolder;
using ostrel::test::write_file;

// Each test gets a fresh scratch folder whose settings file backs the store, so MRU1 starts unset
// and nothing carries over between tests.
class SaveDefinitionFile : public ::testing::Test {
 protected:
  int save(const std::string& name) {
    return save_definition_file(name, d, recent, store, messages);
  }

  ScratchFolder folder;
  SettingsStore store = SettingsStore::in_file(folder / "settings.ini");
  RecordingPrompt messages;
  recent_file_list recent;
  // The definition starts from the form defaults, built by the lambda when the fixture is
  // constructed.
  inversion_definition d = [] {
    inversion_definition defaults;
    init_form_inversion_parameters(defaults);
    return defaults;
  }();
};

TEST_F(SaveDefinitionFile, AddsTheExtensionAndRemembersTheFile) {
  const std::string name = (folder / "ridge").string();
  EXPECT_EQ(save(name), 0);
  EXPECT_TRUE(read_file(folder / "ridge.inp").starts_with("Version 3.0\r\n"));
  EXPECT_EQ(recent.entries, std::vector<std::string>{name + ".inp"});
  EXPECT_EQ(store.get("Kestrel", "MRU1"), name + ".inp");

  EXPECT_EQ(save((folder / "ridge.def").string()), 0);  // another extension is kept
  EXPECT_TRUE(std::filesystem::exists(folder / "ridge.def"));
  EXPECT_TRUE(messages.entries().empty());
}

TEST_F(SaveDefinitionFile, OverwritesOnlyWhenTheUserAgrees) {
  write_file(folder / "old.inp", "keep me");
  // The queued answer is taken by the overwrite question; declining returns 1 and leaves the file,
  // the list and the messages as shown.
  messages.queue_answer(Answer::no);
  EXPECT_EQ(save((folder / "old.inp").string()), 1);
  EXPECT_EQ(read_file(folder / "old.inp"), "keep me");
  EXPECT_TRUE(recent.entries.empty());
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"That file already, exists, overwrite?"});

  messages.queue_answer(Answer::yes);
  EXPECT_EQ(save((folder / "old.inp").string()), 0);
  EXPECT_NE(read_file(folder / "old.inp"), "keep me");
  EXPECT_EQ(recent.entries.size(), 1u);
}

TEST_F(SaveDefinitionFile, AFailedWriteIsNotRemembered) {
  EXPECT_EQ(save((folder / "missing" / "a.inp").string()), -1);
  // Both paths fail to be created; last_text checks the message for the second one only.
  EXPECT_EQ(save("C:\\Surveys\\a.inp"), -1);
  EXPECT_EQ(messages.entries().size(), 2u);
  EXPECT_EQ(messages.last_text(),
            "An error occurred while writing the parameters file: cannot create "
            "'C:\\Surveys\\a.inp': No such file or directory");
  EXPECT_TRUE(recent.entries.empty());
  // The key was never written, so the store gives its placeholder text.
  EXPECT_EQ(store.get("Kestrel", "MRU1"), "<no value>");
}

}  // namespace
}  // namespace ostrel::kestrel

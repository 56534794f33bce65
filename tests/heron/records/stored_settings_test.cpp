// The settings store at start-up: each key's effect on its box, and the keys that a batch
// start needs.
#include "heron/records/stored_settings.h"

#include <gtest/gtest.h>

#include "common/settings_store.h"

using namespace ostrel;
using namespace ostrel::heron;

namespace {

// Fixture for the stored-settings tests: before each test it removes every key that these tests
// store, so each test reads only the values it stores itself.
class StoredSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* key : {"ServerList", "WorkDrive", "WorkFolder", "LocalPath", "JobID",
                            "MaxTasks", "NetworkShare", "UseRPC"}) {
      SettingsStore().remove(kSettingsSection, key);
    }
  }
  // Stores one key in kSettingsSection, so a test names only the key and its value.
  static void store(std::string_view key, std::string_view value) {
    save_setting(kSettingsSection, key, value);
  }
};

}  // namespace

TEST_F(StoredSettings, JobNumberGoesOnByOne) {
  // Each pair is a stored JobID and the six-digit text its box then shows: the number cut to a
  // whole number, plus one. So "41.4" gives 42, "1.5" gives 2 and "-1" gives 0, while "-5", words
  // and "<no value>" all give 000001.
  const std::pair<std::string, std::string> cases[] = {
      {"41", "000042"},  {"-5", "000001"}, {"000999", "001000"}, {"41.4", "000042"},
      {"1.5", "000002"}, {"-1", "000000"}, {"forty", "000001"},  {"<no value>", "000001"},
  };
  for (const auto& [stored, shown] : cases) {
    // All cases share one test, so the trace names the stored value in any failure.
    SCOPED_TRACE(stored);
    store("JobID", stored);
    // A fresh SettingsValues for each case, so no box keeps the text from the case before.
    SettingsValues values;
    apply_stored_settings(values.boxes());
    EXPECT_EQ(values.job_id.text(), shown);
  }
}

// Three rounds on the same store: each store call overwrites only the key it names, so keys from
// earlier rounds, such as NetworkShare, stay stored.
TEST_F(StoredSettings, MaxTasksAndTheOtherKeysFillTheirBoxes) {
  store("MaxTasks", "12.5");
  store("UseRPC", "No");
  store("NetworkShare", "\\\\files\\work");
  store("WorkDrive", "D");
  store("LocalPath", "/data/inv/");
  SettingsValues values;
  StoredStart start = apply_stored_settings(values.boxes());
  // "12.5" is cut to 12, in the same way that JobID cuts its number.
  EXPECT_EQ(values.max_tasks.text(), "12");
  // "No" and "yes" both leave UseRPC unchecked, and only "Yes" in the third round checks it, so
  // the value is matched with its case.
  EXPECT_FALSE(values.use_rpc.checked());
  EXPECT_EQ(values.network_share.text(), "\\\\files\\work");
  EXPECT_EQ(values.work_drive.text(), "D");
  // WorkFolder has not been stored yet, so its box shows the default.
  EXPECT_EQ(values.work_folder.text(), "\\temp\\inv_temp");
  EXPECT_EQ(start.local_path, "/data/inv/");
  // This stays false until ServerList and WorkFolder are stored in the second round.
  EXPECT_FALSE(start.run_keys_present);

  store("MaxTasks", "-3");
  store("UseRPC", "yes");
  store("ServerList", "alpha/2\r\nbeta");
  store("WorkFolder", "\\jobs");
  // The boxes are reset so that their defaults show again where a key gives none.
  values = SettingsValues{};
  start = apply_stored_settings(values.boxes());
  // Both "-3" here and "lots" below fall back to 100.
  EXPECT_EQ(values.max_tasks.text(), "100");
  EXPECT_FALSE(values.use_rpc.checked());
  EXPECT_EQ(values.server_list.text(), "alpha/2\r\nbeta");
  EXPECT_EQ(values.work_folder.text(), "\\jobs");
  EXPECT_TRUE(start.run_keys_present);

  store("MaxTasks", "lots");
  store("UseRPC", "Yes");
  values = SettingsValues{};
  apply_stored_settings(values.boxes());
  EXPECT_EQ(values.max_tasks.text(), "100");
  EXPECT_TRUE(values.use_rpc.checked());
}

TEST_F(StoredSettings, SavedKeysStartTheNextJob) {
  ClusterRunSettings settings;
  settings.work_drive = "E";
  settings.work_folder = "\\jobs";
  settings.job_text = "41";
  settings.max_tasks = 64;
  settings.network_share = "\\\\files\\work";
  settings.use_rpc = false;
  settings.inversion_folder = "/data/inv";
  // The server list is passed with blanks around it and is stored trimmed. The inversion folder is
  // stored as LocalPath with a trailing slash added.
  save_stored_settings(settings, " alpha/2\r\nbeta ");
  EXPECT_EQ(get_setting(kSettingsSection, "LocalPath"), "/data/inv/");
  EXPECT_EQ(get_setting(kSettingsSection, "ServerList"), "alpha/2\r\nbeta");
  EXPECT_EQ(get_setting(kSettingsSection, "UseRPC"), "No");

  SettingsValues values;
  const StoredStart start = apply_stored_settings(values.boxes());
  EXPECT_TRUE(start.run_keys_present);
  // JobID was saved as "41", so the next start shows the number after it.
  EXPECT_EQ(values.job_id.text(), "000042");
  EXPECT_EQ(values.max_tasks.text(), "64");
  EXPECT_EQ(values.work_drive.text(), "E");
  EXPECT_EQ(values.work_folder.text(), "\\jobs");
  EXPECT_EQ(values.network_share.text(), "\\\\files\\work");
  EXPECT_EQ(values.server_list.text(), "alpha/2\r\nbeta");
  EXPECT_FALSE(values.use_rpc.checked());
}

namespace {

// All the keys of the ClusterWaits section; forget_waits removes each of them, so a test sees only
// the waits it stores.
constexpr const char* kWaitKeys[] = {
    "Tick",        "TaskStatePoll",    "SlotBackOff",         "SlotBackOffMost",
    "OutputGrace", "AssemblyEndGrace", "AssemblyMarkerLimit", "AssemblyStopWait",
    "PipeRetry",   "OwnShortageLimit", "ConnectionsAtOnce"};

void forget_waits() {
  for (const char* key : kWaitKeys) SettingsStore().remove("ClusterWaits", key);
}

}  // namespace

TEST_F(StoredSettings, RunWaitsTakeStoredWholeMillisecondsUpToTheirMost) {
  forget_waits();
  save_setting("ClusterWaits", "TaskStatePoll", "250");
  save_setting("ClusterWaits", "Tick", "25");
  save_setting("ClusterWaits", "SlotBackOff", "3600000");
  // The blanks around this value are still accepted, and it is read as 86400000.
  save_setting("ClusterWaits", "PipeRetry", " 86400000 ");
  save_setting("ClusterWaits", "ConnectionsAtOnce", "256");
  const auto waits = stored_run_waits();
  // The waits are forgotten before the asserts, so a failed assert still leaves the section empty.
  forget_waits();
  ASSERT_TRUE(waits) << waits.failure().what();
  EXPECT_EQ(waits->connections_at_once, 256);
  // The default of 16 is checked as well, so that 256 can only have come from the store.
  EXPECT_EQ(RunWaits{}.connections_at_once, 16);
  EXPECT_EQ(waits->task_state_poll_ms, 250);
  EXPECT_EQ(waits->tick_ms, 25);
  EXPECT_EQ(waits->slot_back_off_ms, 3600000);
  EXPECT_EQ(waits->pipe_retry_ms, 86400000);
  EXPECT_EQ(waits->output_grace_ms, RunWaits{}.output_grace_ms);
}

TEST_F(StoredSettings, AStoredWaitThatIsNoWholeNumberOfMillisecondsInItsRangeIsRefused) {
  const struct {
    const char* key;
    const char* value;
    // The upper end named in the message: 3600000 for both back-off keys, 60000 for Tick and
    // 86400000 for the others.
    const char* most;
  } cases[] = {
      {"OutputGrace", "abc", "86400000"},
      {"TaskStatePoll", "nan", "86400000"},
      {"PipeRetry", "0", "86400000"},
      {"AssemblyEndGrace", "-5", "86400000"},
      {"AssemblyMarkerLimit", "1e30", "86400000"},
      {"AssemblyStopWait", "2.5", "86400000"},
      {"AssemblyStopWait", "86400001", "86400000"},
      {"SlotBackOff", "2147483647", "3600000"},
      {"SlotBackOffMost", "3600001", "3600000"},
      {"Tick", "60001", "60000"},
  };
  // The store's file path appears in every failure message.
  const std::string file = SettingsStore().file().string();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    forget_waits();
    save_setting("ClusterWaits", c.key, c.value);
    const auto waits = stored_run_waits();
    ASSERT_FALSE(waits);
    EXPECT_EQ(std::string(waits.failure().what()),
              "The setting " + std::string(c.key) + " of the section ClusterWaits in " + file +
                  " is not valid: \"" + c.value +
                  "\" is not a whole number of milliseconds from 1 to " + c.most);
  }
  // The connections the set-up opens at once are a count, not a wait.
  for (const char* value : {"0", "257", "-1", "8.5", "x16", ""}) {
    SCOPED_TRACE(std::string("ConnectionsAtOnce ") + value);
    forget_waits();
    save_setting("ClusterWaits", "ConnectionsAtOnce", value);
    const auto waits = stored_run_waits();
    ASSERT_FALSE(waits);
    EXPECT_EQ(std::string(waits.failure().what()),
              "The setting ConnectionsAtOnce of the section ClusterWaits in " + file +
                  " is not valid: \"" + value + "\" is not a whole number from 1 to 256");
  }
  // A value from outside is quoted as a line may carry it.
  save_setting("ClusterWaits", "Tick", "1\x01" + std::string(400, '9'));
  // The value holds a control byte and 400 digits; the message must show the byte escaped as \x01
  // and must stay under 400 characters, so the value is cut.
  const auto waits = stored_run_waits();
  forget_waits();
  ASSERT_FALSE(waits);
  const std::string text = waits.failure().what();
  EXPECT_NE(text.find("\"1\\x01999"), std::string::npos) << text;
  EXPECT_LT(text.size(), 400u) << text;
}

// The settings store at start-up: each key's effect on its box, and the keys that a batch
// start needs.
#include "heron/stored_settings.h"

#include <gtest/gtest.h>

#include "common/settings_store.h"

using namespace ostrel;
using namespace ostrel::heron;

namespace {

class StoredSettings : public ::testing::Test {
 protected:
  // Eight keys are deleted before each test, so no earlier test or stored run leaks a value into a
  // box.
  void SetUp() override {
    for (const char* key : {"ServerList", "WorkDrive", "WorkFolder", "LocalPath", "JobID",
                            "MaxTasks", "NetworkShare", "UseRPC"}) {
      delete_registry_setting(kApplicationName, kSettingsSection, key);
    }
  }
  static void store(std::string_view key, std::string_view value) {
    save_setting(kSettingsSection, key, value);
  }
};

}  // namespace

TEST_F(StoredSettings, JobNumberGoesOnByOne) {
  // Each stored JobID and the next job number shown, six digits wide. The fraction is dropped
  // before adding one (41.4 gives 42, 1.5 gives 2). Text or no value gives 1, while -5 gives 1 and
  // -1 gives 0.
  const std::pair<std::string, std::string> cases[] = {
      {"41", "000042"},  {"-5", "000001"}, {"000999", "001000"}, {"41.4", "000042"},
      {"1.5", "000002"}, {"-1", "000000"}, {"forty", "000001"},  {"<no value>", "000001"},
  };
  for (const auto& [stored, shown] : cases) {
    SCOPED_TRACE(stored);
    store("JobID", stored);
    SettingsValues values;
    apply_stored_settings(values.boxes());
    EXPECT_EQ(values.job_id.text(), shown);
  }
}

TEST_F(StoredSettings, MaxTasksAndTheOtherKeysFillTheirBoxes) {
  // 12.5 shows as 12, and "No" leaves the box unchecked. WorkFolder is not stored, so its default
  // shows.
  store("MaxTasks", "12.5");
  store("UseRPC", "No");
  store("NetworkShare", "\\\\files\\work");
  store("WorkDrive", "D");
  store("LocalPath", "/data/inv/");
  SettingsValues values;
  StoredStart start = apply_stored_settings(values.boxes());
  EXPECT_EQ(values.max_tasks.text(), "12");
  EXPECT_FALSE(values.use_rpc.checked());
  EXPECT_EQ(values.network_share.text(), "\\\\files\\work");
  EXPECT_EQ(values.work_drive.text(), "D");
  EXPECT_EQ(values.work_folder.text(), "\\temp\\inv_temp");
  EXPECT_EQ(start.local_path, "/data/inv/");
  // run_keys_present stays false here, and turns true once ServerList and WorkFolder are stored
  // below.
  EXPECT_FALSE(start.run_keys_present);

  // -3 and, further down, "lots" both give 100. Only "Yes" checks UseRPC, not "yes".
  store("MaxTasks", "-3");
  store("UseRPC", "yes");
  store("ServerList", "alpha/2\r\nbeta");
  store("WorkFolder", "\\jobs");
  values = SettingsValues{};
  start = apply_stored_settings(values.boxes());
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
  // The blanks around the server list are trimmed, LocalPath gains a trailing slash and use_rpc
  // false is saved as "No".
  save_stored_settings(settings, " alpha/2\r\nbeta ");
  EXPECT_EQ(get_setting(kSettingsSection, "LocalPath"), "/data/inv/");
  EXPECT_EQ(get_setting(kSettingsSection, "ServerList"), "alpha/2\r\nbeta");
  EXPECT_EQ(get_setting(kSettingsSection, "UseRPC"), "No");

  SettingsValues values;
  const StoredStart start = apply_stored_settings(values.boxes());
  EXPECT_TRUE(start.run_keys_present);
  // Job 41 was saved, so the next start shows 000042.
  EXPECT_EQ(values.job_id.text(), "000042");
  EXPECT_EQ(values.max_tasks.text(), "64");
  EXPECT_EQ(values.work_drive.text(), "E");
  EXPECT_EQ(values.work_folder.text(), "\\jobs");
  EXPECT_EQ(values.network_share.text(), "\\\\files\\work");
  EXPECT_EQ(values.server_list.text(), "alpha/2\r\nbeta");
  EXPECT_FALSE(values.use_rpc.checked());
}

TEST_F(StoredSettings, RunWaitsTakeTheStoredMillisecondsThatMakeSense) {
  for (const char* key : {"TaskStatePoll", "SlotBackOff", "OutputGrace", "PipeRetry"}) {
    delete_registry_setting(kApplicationName, "ClusterWaits", key);
  }
  // 250 and 25 are taken as stored. 0 and "soon" are not, nor is the absent PipeRetry, so those
  // keep their defaults.
  save_setting("ClusterWaits", "TaskStatePoll", "250");
  save_setting("ClusterWaits", "Tick", "25");
  save_setting("ClusterWaits", "SlotBackOff", "0");
  save_setting("ClusterWaits", "OutputGrace", "soon");
  const RunWaits waits = stored_run_waits();
  EXPECT_EQ(waits.task_state_poll_ms, 250);
  EXPECT_EQ(waits.tick_ms, 25);
  EXPECT_EQ(waits.slot_back_off_ms, RunWaits{}.slot_back_off_ms);
  EXPECT_EQ(waits.output_grace_ms, RunWaits{}.output_grace_ms);
  EXPECT_EQ(waits.pipe_retry_ms, RunWaits{}.pipe_retry_ms);
  // Tick is deleted here, after use, since the opening cleanup did not include it.
  for (const char* key : {"TaskStatePoll", "Tick", "SlotBackOff", "OutputGrace"}) {
    delete_registry_setting(kApplicationName, "ClusterWaits", key);
  }
}

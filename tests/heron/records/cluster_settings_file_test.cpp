// The cluster settings file: written byte for byte, read back into the boxes, and refused
// with its messages when its header or length is wrong.
#include "heron/records/cluster_settings_file.h"

#include <gtest/gtest.h>

#include "common/recording_prompt.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

// Values that match the data file heron/cluster_settings.inp byte for byte once saved with the
// first test's server list. The second test starts from them again, so any field it does not
// refill from a box must equal what that file holds.
ClusterRunSettings fixture_settings() {
  ClusterRunSettings s;
  s.job_text = "000041";
  s.work_drive = "D";
  s.work_folder = "\\temp\\inv_temp";
  s.inversion_folder = "/home/geo/inversions/ridge/";
  s.network_share = "\\\\files\\work";
  s.max_tasks = 250;
  s.use_rpc = false;
  return s;
}

}  // namespace

TEST(ClusterSettingsFile, WritesTheFixtureByteForByte) {
  ScratchFolder folder;
  const auto file = folder / "jobs.inp";
  // The old content is longer than what the save writes, so the byte comparison shows that a save
  // leaves no tail of the file it replaces.
  write_file(
      file,
      "an older file, longer than the new one ........................................"
      "...................................................................................."
      "....................................................................................");
  // The list has spaces at both ends and a CRLF between its lines. The next test reads
  // "alpha/3/8\r\nbeta/1/0" back from these same bytes, so the end spaces do not come through.
  save_cluster_settings(file, fixture_settings(), "  alpha/3/8\r\nbeta/1/0 ");
  EXPECT_EQ(read_file(file), read_file(data_path("heron/cluster_settings.inp")));
}

TEST(ClusterSettingsFile, ReadsBackAndWritesTheSameBytes) {
  SettingsValues values;
  RecordingPrompt prompt;
  // 0 means the file was read; every refusal below returns -1 and leaves one prompt entry.
  ASSERT_EQ(read_cluster_settings(data_path("heron/cluster_settings.inp"), values.boxes(), prompt),
            0);
  EXPECT_TRUE(prompt.entries().empty());
  EXPECT_EQ(values.job_id.text(), "000041");
  EXPECT_EQ(values.work_drive.text(), "D");
  EXPECT_EQ(values.work_folder.text(), "\\temp\\inv_temp");
  EXPECT_EQ(values.network_share.text(), "\\\\files\\work");
  EXPECT_EQ(values.max_tasks.text(), "250");
  EXPECT_FALSE(values.use_rpc.checked());
  EXPECT_EQ(values.server_list.text(), "alpha/3/8\r\nbeta/1/0");

  // Only job, drive, folder and share are taken from the boxes, and saving them must give the very
  // bytes they were read from.
  ClusterRunSettings again = fixture_settings();
  again.job_text = values.job_id.text();
  again.work_drive = values.work_drive.text();
  again.work_folder = values.work_folder.text();
  again.network_share = values.network_share.text();
  ScratchFolder folder;
  save_cluster_settings(folder / "again.inp", again, values.server_list.text());
  EXPECT_EQ(read_file(folder / "again.inp"), read_file(data_path("heron/cluster_settings.inp")));
}

TEST(ClusterSettingsFile, ReadsNumbersRoundedAndSkipsEmptyListLines) {
  ScratchFolder folder;
  const auto file = folder / "odd.inp";
  // Here the header has only its first word right, yet it is read, unlike the refused "Controller
  // settings" header below. 41.5 and 12.5 are not whole, which shows how the reader rounds.
  write_file(file,
             "Gantry anything\r\nx\r\nJob ID\r\n41.5\r\n\r\nWork Drive\r\nE\r\n\r\nWork "
             "Folder\r\n\\w\r\n\r\n"
             "Local Path\r\n\r\n\r\nFolder Share Name\r\n\r\n\r\nMax Tasks\r\n12.5\r\n\r\nUse "
             "RPC\r\nyes\r\n\r\n"
             "ServerList\r\n\r\n\r\n  \r\ngamma/2\r\n\r\ndelta\r\n");
  SettingsValues values;
  RecordingPrompt prompt;
  ASSERT_EQ(read_cluster_settings(file, values.boxes(), prompt), 0) << prompt.last_text();
  // 41.5 becomes 42, padded to six digits, while 12.5 becomes 12 on the next line: both halves go
  // to the even neighbour.
  EXPECT_EQ(values.job_id.text(), "000042");
  EXPECT_EQ(values.max_tasks.text(), "12");
  EXPECT_FALSE(values.use_rpc.checked());  // only "Yes" exactly ticks the box
  // The blank and space-only lines before gamma/2 leave one empty line, and the empty line between
  // gamma/2 and delta is dropped.
  EXPECT_EQ(values.server_list.text(), "\r\ngamma/2\r\ndelta");
}

TEST(ClusterSettingsFile, RefusesBadFilesWithoutChangingABox) {
  ScratchFolder folder;
  const std::string good = read_file(data_path("heron/cluster_settings.inp"));
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"Controller settings V1.0\r\n" + good.substr(good.find('\n') + 1),
       "The specified file does not have the correct format"},
      {good.substr(0, good.find("ServerList")), "An error occurred while reading the settings: "},
      {[&] {
         std::string text = good;
         text.replace(text.find("000041"), 6, "forty");
         return text;
       }(),
       "An error occurred while reading the settings: "},
  };
  // For each case the boxes must still hold their defaults (job 000001, drive C, an empty list,
  // RPC ticked), so a refused file changes no box.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    write_file(folder / "bad.inp", c.bytes);
    SettingsValues values;
    RecordingPrompt prompt;
    EXPECT_EQ(read_cluster_settings(folder / "bad.inp", values.boxes(), prompt), -1);
    ASSERT_EQ(prompt.entries().size(), 1u);
    // Only the start of the message is compared, because the read errors go on with details of
    // their own.
    EXPECT_EQ(prompt.last_text().substr(0, c.message.size()), c.message);
    EXPECT_EQ(values.job_id.text(), "000001");
    EXPECT_EQ(values.work_drive.text(), "C");
    EXPECT_EQ(values.server_list.text(), "");
    EXPECT_TRUE(values.use_rpc.checked());
  }
  SettingsValues values;
  RecordingPrompt prompt;
  EXPECT_EQ(read_cluster_settings(folder / "missing.inp", values.boxes(), prompt), -1);
  // 46 is the length of that text, so a missing file gives the same read error as a truncated one.
  EXPECT_EQ(prompt.last_text().substr(0, 46), "An error occurred while reading the settings: ");
}

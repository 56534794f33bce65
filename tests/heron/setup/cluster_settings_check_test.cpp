// The settings check: each box's messages in order, the work paths, and the decoding of
// server lists into servers and slots (merging, 0-slot servers, names that are refused).
#include "heron/setup/cluster_settings_check.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/recording_prompt.h"
#include "heron/servers/server_list.h"

using namespace ostrel;
using namespace ostrel::heron;

namespace {

// The outcome of one settings check: the value it returned, the text of the last prompt it showed,
// the state it filled, and the server list box as the check left it.
struct Checked {
  int ierr = 0;
  std::string message;
  ControllerState state;
  std::string box;  // the server list box afterwards
};

// Runs the check over the given values, with "HOST" as the computer name unless another is passed.
// Each failing case must show exactly one prompt and a passing one none, so more than one entry
// fails the test.
Checked check_with(SettingsValues& values, std::string_view computer = "HOST") {
  RecordingPrompt prompt;
  Checked checked;
  checked.ierr = check_cluster_settings(values.boxes(), computer, checked.state, prompt);
  checked.message = prompt.last_text();
  checked.box = values.server_list.text();
  EXPECT_LE(prompt.entries().size(), 1u);
  return checked;
}

// Checks otherwise default settings, with only the server list box replaced.
Checked check_list(std::string_view list) {
  SettingsValues values;
  values.server_list.set_text(list);
  return check_with(values);
}

// A server's name, slot count, thread count and 1-based first slot, copied out so that the
// expected values can be written as plain tables.
struct ServerCounts {
  std::string name;
  int slots;
  int threads;
  int first_slot;
};

std::vector<ServerCounts> counts_of(const ControllerState& state) {
  std::vector<ServerCounts> counts;
  for (const auto& server : state.servers) {
    counts.push_back({server.name, server.slot_count, server.threads, server.first_slot});
  }
  return counts;
}

}  // namespace

// A repeated name, matched without regard to case, keeps its first spelling and adds one slot: 2
// then 3 gives 3, not 5. Its thread count of 8 stays, since the second line gives none. Slots are
// numbered from 1 across the servers, so alpha holds 1 to 3 and beta starts at 4.
TEST(ServerList, MergesRepeatedNamesAndRewritesTheBox) {
  const Checked checked = check_list("alpha/2/8\r\nALPHA/3\r\nbeta");
  ASSERT_EQ(checked.ierr, 0) << checked.message;
  const auto counts = counts_of(checked.state);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].name, "alpha");
  EXPECT_EQ(counts[0].slots, 3);
  EXPECT_EQ(counts[0].threads, 8);
  EXPECT_EQ(counts[0].first_slot, 1);
  EXPECT_EQ(counts[1].name, "beta");
  EXPECT_EQ(counts[1].slots, 1);
  EXPECT_EQ(counts[1].threads, 0);
  EXPECT_EQ(counts[1].first_slot, 4);

  // Three slots for alpha and one for beta. server_index counts the servers from 1, while
  // slot_number counts from 0 within each server.
  const auto& slots = checked.state.task_slots;
  ASSERT_EQ(slots.size(), 4u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(slots[s].server_name, "alpha");
    EXPECT_EQ(slots[s].server_index, 1);
    EXPECT_EQ(slots[s].slot_number, s);
    EXPECT_EQ(slots[s].threads, 8);
    EXPECT_TRUE(slots[s].standing.takes_tasks());
    EXPECT_FALSE(slots[s].use.busy());
  }
  EXPECT_EQ(slots[3].server_name, "beta");
  EXPECT_EQ(slots[3].server_index, 2);
  EXPECT_EQ(slots[3].slot_number, 0);
  EXPECT_EQ(slots[3].label(), "beta/0");
  // After a merge, the box is written back with one line per server in the full name/slots/threads
  // form, joined by CRLF.
  EXPECT_EQ(checked.box, "alpha/3/8\r\nbeta/1/0");
}

// A blank line, or a line without a name, ends the list, so beta is never read. Slot counts that
// do not parse or are below 1 become 1, and 2.5 slots becomes 2 while 3.5 threads becomes 4. A
// line may end with LF or CRLF. A 0-slot server takes no slot numbers, so beta also starts at 1.
// Merging alpha/0 with ALPHA/5/2 gives 1 slot and takes the 2 threads.
TEST(ServerList, DecodesSlotsAndThreadsOfEachLineForm) {
  struct Case {
    std::string list;
    std::vector<ServerCounts> servers;
    bool rewritten;
  };
  const Case cases[] = {
      {"alpha\r\n\r\nbeta", {{"alpha", 1, 0, 1}}, false},
      {"alpha/x/y", {{"alpha", 1, 0, 1}}, false},
      {"alpha/-2/4", {{"alpha", 1, 4, 1}}, false},
      {"alpha//4", {{"alpha", 1, 4, 1}}, false},
      {"alpha/2.5/3.5", {{"alpha", 2, 4, 1}}, false},
      {"  alpha  \r\nbeta/2", {{"alpha", 1, 0, 1}, {"beta", 2, 0, 2}}, false},
      {"alpha\nbeta/2\n", {{"alpha", 1, 0, 1}, {"beta", 2, 0, 2}}, false},
      {"alpha/0\r\nbeta/2", {{"alpha", 0, 0, 1}, {"beta", 2, 0, 1}}, false},
      {"alpha/0\r\nALPHA/5/2", {{"alpha", 1, 2, 1}}, true},
      {"alpha\r\n/3\r\nbeta", {{"alpha", 1, 0, 1}}, false},
      {"node-1.lab_2/2", {{"node-1.lab_2", 2, 0, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const Checked checked = check_list(c.list);
    ASSERT_EQ(checked.ierr, 0) << checked.message;
    const auto counts = counts_of(checked.state);
    ASSERT_EQ(counts.size(), c.servers.size());
    for (size_t i = 0; i < counts.size(); ++i) {
      EXPECT_EQ(counts[i].name, c.servers[i].name);
      EXPECT_EQ(counts[i].slots, c.servers[i].slots);
      EXPECT_EQ(counts[i].threads, c.servers[i].threads);
      EXPECT_EQ(counts[i].first_slot, c.servers[i].first_slot);
    }
    // Among these cases, only the merge changes the text of the box.
    EXPECT_EQ(checked.box != c.list, c.rewritten) << checked.box;
  }
}

// A blank list and a list whose first line has no name give different messages. Trimming applies
// to the whole line, so the space before the slash stays in the name and makes it invalid. A name
// with a leading dash, a semicolon, a blank or backslashes is refused, and so are 256 slots.
TEST(ServerList, RefusesListsWithMessages) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "No server names have been specified"},
      {"   ", "No server names have been specified"},
      {"/3", "No server names have been decoded from the list"},
      {"   /3\r\nalpha", "No server names have been decoded from the list"},
      {"alpha/0", "No Task Servers have been decoded from the list"},
      {"alpha/0\r\nbeta/0/4", "No Task Servers have been decoded from the list"},
      {"al pha", "The server name is not valid: al pha"},
      {"alpha /2", "The server name is not valid: alpha "},
      {"-oProxyCommand=x", "The server name is not valid: -oProxyCommand=x"},
      {"alpha\r\nbeta;reboot/2", "The server name is not valid: beta;reboot"},
      {"alpha\r\n\\\\beta", "The server name is not valid: \\\\beta"},
      {"alpha/256", "Too many task slots have been given for server alpha"},
  };
  for (const auto& [list, message] : cases) {
    SCOPED_TRACE(list);
    const Checked checked = check_list(list);
    EXPECT_EQ(checked.ierr, -1);
    EXPECT_EQ(checked.message, message);
    // A refused list leaves no task slots behind.
    EXPECT_TRUE(checked.state.task_slots.empty());
  }
}

// Server 1 has 0 slots, so it has no first slot. Server 4 is past the end of the list and also has
// none. Beta holds slots 1 and 2 and gamma holds slot 3. The first task slot belongs to server 2,
// because alpha takes none.
TEST(ServerList, ZeroSlotServersHaveNoFirstSlot) {
  const Checked checked = check_list("alpha/0\r\nbeta/2\r\ngamma");
  ASSERT_EQ(checked.ierr, 0);
  EXPECT_FALSE(first_slot_of_server(checked.state, 1));
  EXPECT_EQ(first_slot_of_server(checked.state, 2), 1);
  EXPECT_EQ(first_slot_of_server(checked.state, 3), 3);
  EXPECT_FALSE(first_slot_of_server(checked.state, 4));
  ASSERT_EQ(checked.state.task_slots.size(), 3u);
  EXPECT_EQ(checked.state.task_slots[0].server_index, 2);
}

// Each case breaks one box of otherwise valid settings, so the message must name that box. The
// cases follow the order in which the check reads the boxes.
TEST(ClusterSettingsCheck, ReportsEachBoxInOrder) {
  struct Case {
    // A plain function pointer is enough here, because the lambdas capture nothing.
    void (*edit)(SettingsValues&);
    std::string message;
  };
  const Case cases[] = {
      {[](SettingsValues& v) { v.max_tasks.set_text("-1"); },
       "The maximum number of tasks is not valid"},
      {[](SettingsValues& v) { v.max_tasks.set_text("0"); },
       "The maximum number of tasks is not valid"},
      {[](SettingsValues& v) { v.max_tasks.set_text("many"); },
       "The maximum number of tasks is not valid"},
      {[](SettingsValues& v) { v.max_tasks.set_text("1e12"); },
       "The maximum number of tasks is not valid"},
      {[](SettingsValues& v) { v.max_tasks.set_text("1000000"); },
       "The maximum number of tasks is not valid"},
      {[](SettingsValues& v) { v.work_drive.set_text("  "); }, "No work drive has been specified"},
      {[](SettingsValues& v) { v.work_drive.set_text("C D"); },
       "The work drive must not contain blanks"},
      // Once made into folders "QQ:" and "/data/x:" beside wherever Heron ran.
      {[](SettingsValues& v) { v.work_drive.set_text("QQ"); },
       "The work drive must be a drive letter or / (the root of this computer's file system)"},
      {[](SettingsValues& v) { v.work_drive.set_text("/data/x"); },
       "The work drive must be a drive letter or / (the root of this computer's file system)"},
      {[](SettingsValues& v) { v.work_drive.set_text("C:"); },
       "The work drive must be a drive letter or / (the root of this computer's file system)"},
      {[](SettingsValues& v) { v.work_drive.set_text("1"); },
       "The work drive must be a drive letter or / (the root of this computer's file system)"},
      {[](SettingsValues& v) { v.work_folder.set_text("\\"); },
       "No work folder name has been specified"},
      {[](SettingsValues& v) { v.work_folder.set_text(""); },
       "No work folder name has been specified"},
      {[](SettingsValues& v) { v.work_folder.set_text("\\my temp"); },
       "The work folder name must not contain blanks"},
      {[](SettingsValues& v) { v.job_id.set_text(" "); }, "No job ID has been specified"},
      {[](SettingsValues& v) { v.job_id.set_text("1000000"); }, "The job ID is not valid"},
      {[](SettingsValues& v) { v.job_id.set_text("0"); }, "The job ID is not valid"},
      {[](SettingsValues& v) { v.job_id.set_text("7.0"); }, "The job ID is not valid"},
      {[](SettingsValues& v) { v.job_id.set_text("+7"); }, "The job ID is not valid"},
      {[](SettingsValues& v) { v.job_id.set_text("1e3"); }, "The job ID is not valid"},
      {[](SettingsValues& v) { v.job_id.set_text("7&x"); }, "The job ID is not valid"},
      {[](SettingsValues& v) { v.network_share.set_text("\\\\files\\my work"); },
       "The network share name must not contain blanks"},
  };
  // Each case starts from fresh values, so the edits of earlier cases do not build up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SettingsValues values;
    values.server_list.set_text("alpha");
    c.edit(values);
    const Checked checked = check_with(values);
    EXPECT_EQ(checked.ierr, -1);
    EXPECT_EQ(checked.message, c.message);
  }
}

// Defaults give drive C, folder \temp\inv_temp and job text 000001. The job folder drops the
// folder's leading backslash. The local path is drive, colon, folder and Job_<job>. Without a
// share, the network path is \\HOST\C followed by the same folder. A max_tasks text of 0.4 is
// accepted and gives 100.
TEST(ClusterSettingsCheck, DerivesTheWorkPaths) {
  SettingsValues values;
  values.server_list.set_text("alpha");
  values.max_tasks.set_text("0.4");
  Checked checked = check_with(values);
  ASSERT_EQ(checked.ierr, 0) << checked.message;
  const ClusterRunSettings& s = checked.state.settings;
  EXPECT_EQ(s.max_tasks, 100);
  EXPECT_EQ(s.task_target, 100);
  EXPECT_EQ(s.work_drive, "C");
  EXPECT_EQ(s.work_folder, "\\temp\\inv_temp");
  EXPECT_EQ(s.job_text, "000001");
  EXPECT_EQ(s.job_folder, "temp\\inv_temp\\Job_000001");
  EXPECT_EQ(s.computer_name, "HOST");
  EXPECT_TRUE(s.use_rpc);
  EXPECT_EQ(s.local_work_path, "C:\\temp\\inv_temp\\Job_000001\\");
  EXPECT_EQ(s.network_work_path, "\\\\HOST\\C\\temp\\inv_temp\\Job_000001\\");

  // The share and the job ID are trimmed. A given job ID is kept as typed, not padded to six
  // digits, and 12.5 tasks becomes 12.
  values.network_share.set_text(" \\\\files\\work ");
  values.job_id.set_text(" 7 ");
  values.max_tasks.set_text("12.5");
  values.work_folder.set_text("\\\\jobs\\\\");
  values.use_rpc.set_checked(false);
  checked = check_with(values);
  ASSERT_EQ(checked.ierr, 0) << checked.message;
  const ClusterRunSettings& t = checked.state.settings;
  EXPECT_EQ(t.max_tasks, 12);
  EXPECT_EQ(t.job_text, "7");
  EXPECT_EQ(t.network_share, "\\\\files\\work");
  EXPECT_FALSE(t.use_rpc);
  EXPECT_EQ(t.work_folder, "\\\\jobs\\\\");
  EXPECT_EQ(t.job_folder, "\\jobs\\\\Job_7");
  EXPECT_EQ(t.local_work_path, "C:\\\\jobs\\\\Job_7\\");
  EXPECT_EQ(t.network_work_path, "\\\\files\\work\\Job_7\\");

  // The root of the file system: the same folder on every computer of the cluster.
  values.network_share.set_text("");
  values.work_folder.set_text("\\temp\\inv_temp");
  // With / as the drive, the local path has no drive part, and the network path equals it.
  values.work_drive.set_text("/");
  checked = check_with(values);
  ASSERT_EQ(checked.ierr, 0) << checked.message;
  const ClusterRunSettings& r = checked.state.settings;
  EXPECT_EQ(r.local_work_path, "\\temp\\inv_temp\\Job_7\\");
  EXPECT_EQ(r.network_work_path, r.local_work_path);
  // A lowercase drive letter is kept as typed in the path.
  values.work_drive.set_text("d");
  checked = check_with(values);
  ASSERT_EQ(checked.ierr, 0) << checked.message;
  EXPECT_EQ(checked.state.settings.local_work_path, "d:\\temp\\inv_temp\\Job_7\\");
}

// An exception thrown while a box is read is caught by the check. It turns into one prompt quoting
// the exception's text, and the check returns -1.
TEST(ClusterSettingsCheck, ReportsAFailureInsideTheCheck) {
  struct FailingBox final : TextBox {
    // Reading always throws, and writing does nothing.
    std::string text() const override { throw std::runtime_error("the box cannot be read"); }
    void set_text(std::string_view) override {}
  };
  SettingsValues values;
  FailingBox failing;
  SettingsBoxes boxes = values.boxes();
  // The failing box takes the sixth place, between the network share and the RPC box. The boxes
  // before it keep their valid defaults, so the check reaches it.
  SettingsBoxes broken{boxes.max_tasks,     boxes.work_drive, boxes.work_folder, boxes.job_id,
                       boxes.network_share, failing,          boxes.use_rpc};
  RecordingPrompt prompt;
  ControllerState state;
  EXPECT_EQ(check_cluster_settings(broken, "HOST", state, prompt), -1);
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{
                "An error occured while checking the settings: the box cannot be read"}));
}

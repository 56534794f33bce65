// Finding running programs by their words and ending them with what they started, and the
// last line a program wrote to its standard error.
#include "platform/process/process_control.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/process/process.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

bool gone_within_seconds(pid_t id) {
  const auto limit = std::chrono::steady_clock::now() + 5s;
  while (::kill(id, 0) == 0) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Returns the text of a file once it holds a whole line (at most 10 s).
std::string read_when_there(const std::filesystem::path& file) {
  const auto limit = std::chrono::steady_clock::now() + 10s;
  std::string text;
  while (std::chrono::steady_clock::now() < limit) {
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
      text = read_file(file);
      if (!text.empty() && text.back() == '\n') break;
    }
    std::this_thread::sleep_for(5ms);
  }
  return text;
}

// Returns true once the process runs the program sleep (at most 10 s).
bool runs_sleep_within_seconds(pid_t id) {
  const auto limit = std::chrono::steady_clock::now() + 10s;
  const std::filesystem::path comm = "/proc/" + std::to_string(id) + "/comm";
  while (std::chrono::steady_clock::now() < limit) {
    std::ifstream in(comm);
    std::string name;
    if (in && std::getline(in, name) && name == "sleep") return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

}  // namespace

TEST(ProcessControl, FindsAScriptByItsWordsAndEndsItWithWhatItStarted) {
  ScratchFolder folder;
  // A name of this test process's own, so that the same test running elsewhere on the
  // computer (another build's) is not found too.
  const std::string name = "long_task_" + std::to_string(::getpid());
  const auto script = folder / name;
  // A script that starts a program of its own and waits for it.
  write_file(script, "#!/bin/sh\nsleep 30 &\necho $! > \"$(dirname \"$0\")/child_$1\"\nwait\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  StartedProcess one = start_process({{script.string(), "12", "111"}}).value();
  StartedProcess other = start_process({{script.string(), "13", "121"}}).value();
  ASSERT_GT(one.process_id, 0);
  ASSERT_GT(other.process_id, 0);
  const pid_t child = std::stoi(read_when_there(folder / "child_12"));
  const pid_t other_child = std::stoi(read_when_there(folder / "child_13"));
  // Until it runs sleep, a script's background child still bears the script's words.
  ASSERT_TRUE(runs_sleep_within_seconds(child));
  ASSERT_TRUE(runs_sleep_within_seconds(other_child));

  // The words as a controller sends them: the program's name, not its path.
  EXPECT_EQ(find_processes({name, "12", "111"}), std::vector<pid_t>{one.process_id});
  EXPECT_EQ(find_processes({name, "13", "121"}), std::vector<pid_t>{other.process_id});
  for (const std::vector<std::string>& words : {std::vector<std::string>{name, "12"},
                                                {name, "12", "111", "x"},
                                                {"other_task", "12", "111"},
                                                {}}) {
    EXPECT_TRUE(find_processes(words).empty()) << words.size();
  }

  EXPECT_EQ(end_process_group(one.process_id, 1000ms), EndResult::ended);
  EXPECT_TRUE(gone_within_seconds(one.process_id));
  EXPECT_TRUE(gone_within_seconds(child));  // what it started has ended too
  EXPECT_TRUE(find_processes({name, "12", "111"}).empty());
  EXPECT_FALSE(find_processes({name, "13", "121"}).empty());  // the other runs on
  EXPECT_EQ(end_process_group(one.process_id, 1000ms), EndResult::not_found);

  // A program that does not end when asked is forced.
  StartedProcess stubborn = start_process({{"sh", "-c", "trap '' TERM; sleep 30 & wait"}}).value();
  ASSERT_GT(stubborn.process_id, 0);
  std::this_thread::sleep_for(50ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(end_process_group(stubborn.process_id, 200ms), EndResult::ended);
  EXPECT_TRUE(gone_within_seconds(stubborn.process_id));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
  EXPECT_EQ(end_process_group(other.process_id, 1000ms), EndResult::ended);
}

TEST(ProcessControl, TheLastLineOfWhatAProgramSaid) {
  ScratchFolder folder;
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"first\nwrite error: No space left on device\n\n", "write error: No space left on device"},
      {"one line without an end", "one line without an end"},
      // Control characters are kept for whoever shows the line to show them.
      {"a\r\nb\tc\r\n", "b\tc"},
      {"start\x1b[2J\x01 end: disk gone\n", "start\x1b[2J\x01 end: disk gone"},
      {"", ""},
      {std::string(300, 'x') + "\n", std::string(200, 'x')},
  };
  for (const auto& c : cases) {
    write_file(folder / "errors.txt", c.text);
    EXPECT_EQ(last_line_of(folder / "errors.txt"), c.line) << c.text;
  }
  EXPECT_EQ(last_line_of(folder / "missing.txt"), "");

  // Its last bytes keep a cause written before the last line.
  write_file(folder / "errors.txt", std::string(2000, 'x') + "\nsh: 1: Cannot fork\nnot added\n");
  EXPECT_EQ(tail_of(folder / "errors.txt", 32), "xx\nsh: 1: Cannot fork\nnot added\n");
  EXPECT_EQ(tail_of(folder / "missing.txt", 32), "");
}

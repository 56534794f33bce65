// Time texts of the run and the process log's lines.
#include "heron/run/time_texts.h"

#include <gtest/gtest.h>

#include "heron/records/log_file.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

TEST(FormatElapsedTime, WritesDaysHoursMinutesAndSeconds) {
  // Seconds are rounded to whole ones, halves to the even second (0.5 gives 0, 1.5 gives 2, 59.5
  // gives 60); a day count is written from 86400 on, so 1000000 s is 11 days 13:46:40.
  const std::pair<double, std::string> cases[] = {
      {3725, "01:02:05"},  {90061, "1 01:01:01"}, {59.5, "00:01:00"},
      {0, "00:00:00"},     {0.5, "00:00:00"},     {1.5, "00:00:02"},
      {86399, "23:59:59"}, {86400, "1 00:00:00"}, {1000000, "11 13:46:40"},
  };
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(format_elapsed_time(seconds), text) << seconds;
}

TEST(RunClock, StampsDatesAndTimesInTheLogForms) {
  // Holding TZ at UTC for the test makes the texts independent of the machine's zone.
  const ScopedEnvironment utc{{{"TZ", "UTC"}}};
  const std::time_t stamp = 1797112280;  // 12 Dec 2026 21:51:20 UTC
  EXPECT_EQ(date_time_text(stamp), "12-Dec-2026 21:51:20");
  EXPECT_EQ(clock_time_text(stamp), "21:51:20");
  // Going back 21 hours shows only the time of day, 00:51:20, with no date.
  EXPECT_EQ(clock_time_text(stamp - 21 * 3600), "00:51:20");
}

TEST(RunClock, ComputerNameIsTheHostName) {
  const std::string name = get_computer_name();
  EXPECT_LT(name.size(), 32u);
  // The host name is taken without any domain part.
  EXPECT_EQ(name.find('.'), std::string::npos);
}

TEST(LogFile, WritesCrLfLinesOnlyWhileOpen) {
  const ScopedEnvironment utc{{{"TZ", "UTC"}}};
  ScratchFolder folder;
  const auto file = folder / "cluster_process.log";
  write_file(file, "an older log\r\n");
  LogFile log;
  // Lines written before open are dropped, and Start::empty clears the older log.
  log.write_line("before open");
  log.open(file, AppendFile::Start::empty);
  EXPECT_TRUE(log.is_open());
  log.write_line("12-Dec-2026 21:51:20 Pelorus Cluster started");
  log.write_event("Task ID started 1", 1797112281);
  EXPECT_EQ(read_file(file),
            "12-Dec-2026 21:51:20 Pelorus Cluster started\r\n21:51:21 Task ID started 1\r\n");
  log.close();
  // Lines written after close are dropped as well, leaving the file as it was.
  log.write_event("Pelorus Cluster ended", 1797112282);
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(read_file(file),
            "12-Dec-2026 21:51:20 Pelorus Cluster started\r\n21:51:21 Task ID started 1\r\n");
  EXPECT_THROW(log.open(folder / "no-such-folder" / "x.log", AppendFile::Start::empty), FileError);
}

/*
 * Tests memory_size_text, which writes a byte count in binary units with one decimal. Also tests
 * available_memory, which must stay within the process's data-size limit.
 */
#include "common/memory_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace ostrel::test {
namespace {

TEST(MemoryBudget, SizesReadAsText) {
  EXPECT_EQ(memory_size_text(512), "512 bytes");
  EXPECT_EQ(memory_size_text(8 * 1024), "8.0 KB");
  EXPECT_EQ(memory_size_text(3 * 1024 * 1024 / 2), "1.5 MB");
  // 8320000000 / 2^30 is about 7.749, so one decimal shows 7.7.
  EXPECT_EQ(memory_size_text(8'320'000'000ull), "7.7 GB");
}

// The data segment the process holds now, in bytes.
std::uint64_t data_in_use() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// A lowered data-size limit is what the process has, whatever the computer's memory.
TEST(MemoryBudget, ALoweredDataLimitBoundsTheMemoryAvailable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings do not bear a lowered data limit";
#endif
  ASSERT_TRUE(available_memory().has_value());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &saved), 0);
  rlimit lowered = saved;
  // The limit is set 64 MiB above the data in use now, so the room reported must come out at most
  // 64 MiB.
  lowered.rlim_cur = static_cast<rlim_t>(data_in_use() + (64u << 20));
  // A finite limit already below that would be raised by this, not lowered, so the test skips.
  if (saved.rlim_cur != RLIM_INFINITY && lowered.rlim_cur > saved.rlim_cur)
    GTEST_SKIP() << "the data limit is lower already";
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &lowered), 0);
  const auto room = available_memory();
  // The saved limit is restored before any check on room, so a failing check cannot leave the
  // process limited.
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &saved), 0);
  ASSERT_TRUE(room.has_value());
  EXPECT_LE(*room, std::uint64_t{64} << 20);
}

}  // namespace
}  // namespace ostrel::test

// The process runner is what every console-program test stands on.
#include "support/test_support.h"

#include <cstdlib>

using namespace ostrel::test;

TEST(TestSupport, RunProgramFeedsInputAndCapturesOutputAndExitCode) {
  ScratchFolder folder;
  const auto result =
      run_program("/bin/sh", {"-c", "cat; echo err >&2; pwd; exit 3"}, "typed\n", folder.path());
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "typed\n" + std::filesystem::canonical(folder.path()).string() + "\n");
  EXPECT_EQ(result.err, "err\n");
}

TEST(TestSupport, EachRunHasAPrivateHome) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(std::string(home).find("ostrel-test-"), std::string::npos);
}

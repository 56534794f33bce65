// The process runner is what every console-program test stands on, and the guards that
// let every test leave its process as it found it.
#include "support/test_support.h"

#include <cstdlib>
#include <ctime>

#include "support/scoped_environment.h"

using namespace ostrel::test;

namespace {

std::optional<std::string> before_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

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

TEST(TestSupport, ChangesToTheProcessArePutBackAsFoundAndAChangeLeftIsSeen) {
  const ProcessSurroundings before = ProcessSurroundings::now();
  const auto home = before_value("HOME");
  ScratchFolder folder;
  {
    ScopedEnvironment changed{{{"HOME", "/elsewhere"}, {"OSTREL_NEVER_SET", "x"}}};
    changed.set("HOME", "/again");
    changed.unset("XDG_CONFIG_HOME");
    changed.set("TZ", "Etc/GMT-3");
    const CurrentFolder here(folder.path());
    EXPECT_EQ(changed.found("HOME"), home);
    EXPECT_EQ(changed.found("OSTREL_NEVER_SET"), std::nullopt);
    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), nullptr);
    const std::time_t noon = 43200;
    std::tm parts{};
    EXPECT_EQ(::localtime_r(&noon, &parts)->tm_hour, 15);  // TZ is read again at once
    EXPECT_NE(ProcessSurroundings::now().changes_since(before), "");
  }
  EXPECT_EQ(ProcessSurroundings::now().changes_since(before), "");

  ::setenv("OSTREL_LEFT_BEHIND", "1", 1);
  EXPECT_EQ(ProcessSurroundings::now().changes_since(before),
            "environment has OSTREL_LEFT_BEHIND=1\n");
  ::unsetenv("OSTREL_LEFT_BEHIND");
}

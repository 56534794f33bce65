// The process runner is what every console-program test stands on, and the guards that
// let every test leave its process as it found it.
#include "support/test_support.h"

#include <cstdlib>
#include <ctime>

#include "support/batch_walk.h"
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

// The batch walk follows cmd.exe where the generated batch files rely on it: a line is
// expanded once when read, so a block sees the status before it; a called file shares the
// current folder and hands back its exit status; goto finds labels either way written.
TEST(TestSupport, BatchWalkFollowsTheCommandInterpreter) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "sub");
  write_file(folder / "inner.bat",
             "cd sub\r\nfail\r\n@if %errorlevel% neq 0 (echo inner: status %errorlevel% & "
             "goto Failed)\r\n@exit /b 0\r\n \r\n:Failed\r\ncd ..\r\n@exit /b 1\r\n");
  write_file(folder / "outer.bat",
             "@set failed=\r\ncall inner.bat\r\n@if %errorlevel% neq 0 set failed=%failed% "
             "inner\r\n@if exist sub goto skip:\r\necho not skipped\r\n:skip\r\ncall "
             "missing.bat\r\n@if %errorlevel% neq 0 set failed=%failed% missing\r\n@if "
             "not defined failed exit /b 0\r\n@echo failed:%failed%\r\n@exit /b 1\r\n");
  std::vector<std::string> ran;
  BatchWorld world;
  world.folder = std::filesystem::canonical(folder.path());
  world.program = [&](const std::string& line, const std::filesystem::path& where) {
    ran.push_back(where.filename().string() + ": " + line);
    return 4;
  };
  EXPECT_EQ(walk_batch(world, folder / "outer.bat"), 1);
  EXPECT_EQ(ran, std::vector<std::string>{"sub: fail"});
  EXPECT_EQ(world.echoed, "inner: status 4\nfailed: inner missing\n");
  EXPECT_EQ(world.folder, std::filesystem::canonical(folder.path()));
}

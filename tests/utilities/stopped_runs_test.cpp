// Runs of the console programs stopped by a signal part way, by a file-size limit or by a
// name the system refuses: each ends as a failed run does, with its message, and leaves its
// folder as it found it (the files of an earlier run put back, no temporary left).
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inversion_fixture.h"

using namespace ostrel::test;

namespace {

const std::vector<std::string> kSparrow{"mesh", "model.sus", "out.sus", "4", "5",
                                        "1",    "2",         "1",       "2"};
const std::vector<std::string> kPetrel{"mesh", "model.sus", "mag.obs", "topo.dat", "t1", "2",
                                       "4",    "2",         "3",       "1",        "2"};

TEST(StoppedRuns, ASignalPartWayUndoesTheRunAndEndsTheProgramByIt) {
  const struct {
    const char* program;
    const std::vector<std::string>& arguments;
    const char* moment;  // the file put in place just before the signal
  } runs[] = {{"petrel", kPetrel, "t1/mesh"}};
  for (const auto& run : runs)
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(run.moment) + " " + ::sigabbrev_np(signal));
      InversionFixture inversion;
      // An earlier run's outputs, which this run replaces before it is stopped.
      ASSERT_EQ(inversion.run(run.program, run.arguments).exit_code, 0);
      write_file(inversion / "out.sus", "earlier\n");
      if (inversion.has("t1/model.sus")) write_file(inversion / "t1" / "model.sus", "earlier\n");
      inversion.snapshot();
      const ProgramResult result =
          run_program_signalled(std::string("rename:") + run.moment + ":" + std::to_string(signal),
                                program_path(run.program), run.arguments, {}, inversion.path());
      EXPECT_EQ(result.signal, signal) << result.out << result.err;
      EXPECT_NE(
          result.err.find(std::string(" the run was stopped by SIG") + ::sigabbrev_np(signal)),
          std::string::npos)
          << result.err;
      inversion.expect_unchanged();
    }
}

TEST(StoppedRuns, AWritePastTheFileSizeLimitFailsWithItsMessage) {
  InversionFixture inversion;
  write_file(inversion / "out.sus", "earlier\n");
  inversion.snapshot();
  // 512 bytes: the model of 48 cells does not fit.
  std::string command = "ulimit -f 1; exec '" + program_path("sparrow").string() + "'";
  for (const auto& argument : kSparrow) command += " " + argument;
  const ProgramResult result = run_program("/bin/sh", {"-c", command}, {}, inversion.path());
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.err.find("cannot write '"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
  inversion.expect_unchanged();
}

// Paths the system refuses (a name or a path longer than it takes) end each program with a
// message that names the path and the cause, never by abort, and change nothing.
TEST(StoppedRuns, PathsTheSystemRefusesEndTheRunWithTheirCause) {
  const std::string long_name(300, 'n');
  std::string deep;
  for (int i = 0; i < 22; ++i) deep += std::string(200, 'd') + "/";
  const auto with = [](std::vector<std::string> arguments, std::size_t at, std::string name) {
    arguments[at] = std::move(name);
    return arguments;
  };
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } runs[] = {
      {"sparrow", with(kSparrow, 2, long_name)},
      {"sparrow", with(kSparrow, 2, deep + "out.sus")},
      {"linnet", {"mesh", "model.sus", long_name, "1160", "1210", "2045", "2070", "480", "495"}},
      {"petrel", with(kPetrel, 4, long_name)},
      {"petrel", {"mesh", "model.sus", deep + "out.sus", "2", "4", "2", "3", "1", "2"}},
      {"dunlin", {"subset.inp"}},
      {"plover", {"mag.obs", "mag.obs", long_name}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.program) + " " + std::to_string(run.arguments.size()));
    InversionFixture inversion;
    write_file(inversion / "subset.inp",
               ".\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000,2120\n" + long_name + "\n");
    inversion.snapshot();
    const ProgramResult result = inversion.run(run.program, run.arguments);
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find("File name too long"), std::string::npos)
        << result.out << result.err;
    inversion.expect_unchanged();
  }
}

// An input name that the system refuses is named with its cause; a program says that the
// file does not exist only when nothing is there.
TEST(StoppedRuns, InputNamesTheSystemRefusesAreNamedWithTheirCause) {
  const std::string kName = "@";  // where the input name goes
  const std::string kNoFile = " The specified file does not exist";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string missing;  // the program's own words for a file that is not there
  } runs[] = {
      {"sparrow", {kName}, kNoFile},
      {"sparrow", {"mesh", kName}, kNoFile},
      {"linnet", {"mesh", kName}, kNoFile},
      {"petrel", {"mesh", "model.sus", kName, "topo.dat", "t1"}, kNoFile},
      {"petrel", {"mesh", "model.sus", "mag.obs", kName, "t1"}, kNoFile},
      {"plover", {kName, "mag.obs", "out.csv"}, " The specified data file does not exist"},
      {"plover", {"mag.obs", kName, "out.csv"}, " The specified model data file does not exist"},
      {"plover",
       {"mag.obs", "mag.obs", "out.csv", kName},
       " The specified mesh file does not exist"},
      {"dunlin", {kName}, " that file does not exist"},
      {"avocet", {kName}, " the specified input parameter file does not exist"},
  };
  const std::string long_name(300, 'n');  // longer than a file name may be
  for (const auto& run : runs)
    for (const std::string& name : {long_name, std::string("absent")}) {
      std::vector<std::string> arguments = run.arguments;
      std::replace(arguments.begin(), arguments.end(), kName, name);
      SCOPED_TRACE(std::string(run.program) + " " + std::to_string(arguments.size()) + " " +
                   name.substr(0, 10));
      InversionFixture inversion;
      const ProgramResult result = inversion.run(run.program, arguments);
      EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
      const std::string said = result.out + result.err;
      if (name == long_name) {
        EXPECT_NE(said.find("cannot open '" + long_name + "': File name too long\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("does not exist"), std::string::npos) << said;
      } else {
        EXPECT_TRUE(result.out.ends_with("\n " + run.missing + "\n")) << result.out;
      }
      inversion.expect_unchanged();
    }
}

}  // namespace

/*
 * Runs the wren program with no arguments and with two, and checks that it prints its greeting,
 * exits with 0 and writes nothing to its error stream.
 */
#include "support/test_support.h"

using namespace ostrel::test;

TEST(Wren, PrintsItsGreetingWhateverTheArguments) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
    const auto result = run_program(program_path("wren"), arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, " Hello World\n");
    EXPECT_EQ(result.err, "");
  }
}

// The same program, run under its capitalised name, prints the same greeting.
TEST(Wren, IsAlsoInstalledUnderItsCapitalisedName) {
  EXPECT_EQ(run_program(program_path("Wren"), {}).out, " Hello World\n");
}

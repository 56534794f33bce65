// Every test program starts in a private world (support/private_environment.h) and runs
// windows offscreen; every test must leave the environment, the current folder and the file
// mode mask as it found them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/private_environment.h"
#include "support/scoped_environment.h"

namespace {

class SurroundingsCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = ostrel::test::ProcessSurroundings::now();
  }
  // Runs before the result is printed, so that the change fails the test that made it.
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::string changes = ostrel::test::ProcessSurroundings::now().changes_since(before_);
    if (!changes.empty())
      ADD_FAILURE() << "the test did not put back what it changed:\n" << changes;
  }
  ostrel::test::ProcessSurroundings before_;
};

}  // namespace

int main(int argc, char** argv) {
  int result = 0;
  {
    const ostrel::test::PrivateEnvironment environment;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SurroundingsCheck);
    result = RUN_ALL_TESTS();
  }
  return result;
}

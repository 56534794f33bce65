// Every test program starts in a private world (support/private_environment.h) and runs
// windows offscreen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/private_environment.h"

int main(int argc, char** argv) {
  int result = 0;
  {
    const ostrel::test::PrivateEnvironment environment;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}

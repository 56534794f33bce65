#include "failure/failure.h"

#include <cerrno>
#include <memory>

#include "fileio/file_error.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

TEST(Failure, FileErrorsAreFailuresAboutTheirFile) {
  try {
    throw FileError("open", "mesh.txt", ENOENT);
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "cannot open 'mesh.txt': No such file or directory");
    EXPECT_EQ(failure.file(), "mesh.txt");
    EXPECT_EQ(failure.line(), 0);
  }
}

TEST(Result, HoldsTheValueOrThrowsItsFailureWhenAskedForOne) {
  Result<std::unique_ptr<int>> good(std::make_unique<int>(7));
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(**good, 7);
  std::unique_ptr<int> taken = std::move(good).value();
  EXPECT_EQ(*taken, 7);

  const Result<int> bad(Failure("not a number", "mesh.txt", 3));
  ASSERT_FALSE(bad);
  EXPECT_STREQ(bad.failure().what(), "not a number");
  EXPECT_EQ(bad.failure().line(), 3);
  try {
    (void)bad.value();
    FAIL() << "no failure thrown";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.file(), "mesh.txt");
  }
}

}  // namespace
}  // namespace ostrel

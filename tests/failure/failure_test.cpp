#include "failure/failure.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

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

// A failure told apart by its type: it must come out of a Result as it went in, also when
// handed on from one Result to another, as a reader hands on the failure of the file it
// could not open.
class NotTheRightKind : public FailureKind<NotTheRightKind> {
 public:
  using FailureKind::FailureKind;
};

Result<int> first_number(const Result<std::string>& text) {
  if (!text) return text.failure();
  return static_cast<int>(text->size());
}

Result<std::string> caught(void (*fail)()) {
  try {
    fail();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::string("no failure");
}

TEST(Result, KeepsTheTypeOfItsFailureWhereverItIsHandedOn) {
  const Result<std::string> unread(FileError("open", "mesh.txt", ENOENT));
  EXPECT_NE(dynamic_cast<const FileError*>(&unread.failure()), nullptr);
  const Result<int> handed_on = first_number(unread);
  EXPECT_NE(dynamic_cast<const FileError*>(&handed_on.failure()), nullptr);
  EXPECT_THROW((void)handed_on.value(), FileError);
  EXPECT_THROW(handed_on.failure().raise(), FileError);

  const Result<std::string> thrown = caught([] { throw NotTheRightKind("not a grid"); });
  EXPECT_THROW((void)thrown.value(), NotTheRightKind);
  const Result<std::string> plain = caught([] { throw Failure("plain"); });
  try {
    (void)plain.value();
  } catch (const NotTheRightKind&) {
    FAIL() << "a plain failure came back as another kind";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "plain");
  }
}

TEST(Result, AskingAValueForItsFailureIsRefused) {
  const Result<int> good(7);
  EXPECT_THROW((void)good.failure(), std::logic_error);
}

// A type derived without FailureKind would be cut down to a plain Failure by a Result: it
// is refused the first time it is put in one.
class Unkinded : public Failure {
 public:
  Unkinded() : Failure("unkinded") {}
};

TEST(Result, RefusesAFailureTypeThatCannotKeepItsKind) {
  EXPECT_THROW(Result<int>{Unkinded()}, std::logic_error);
}

}  // namespace
}  // namespace ostrel

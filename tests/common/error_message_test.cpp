/*
 * Checks that describe_exception turns an exception into a sentence about its cause. Memory
 * exhaustion, a filesystem error's system message with its path, and a runtime_error's own text
 * are recognised, and anything else gets one generic sentence.
 */
#include "common/error_message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace ostrel::test {
namespace {

// Runs the function and describes what it throws. A function that returns normally yields "nothing
// thrown", so a missing throw shows up as a mismatch.
std::string description_of(const std::function<void()>& fail) {
  try {
    fail();
  } catch (const std::exception& error) {
    return describe_exception(error);
  }
  return "nothing thrown";
}

TEST(DescribeException, NamesTheCauseNeverTheType) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases{
      {[] { throw std::bad_alloc(); }, "there is not enough memory"},
      {[] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
       "there is not enough memory"},
      {[] {
         throw std::filesystem::filesystem_error(
             "cannot write", "/inv/mesh", std::make_error_code(std::errc::no_space_on_device));
       },
       "No space left on device (/inv/mesh)"},
      {[] { throw std::runtime_error("the data server went away"); }, "the data server went away"},
      {[] { (void)std::vector<int>().at(3); }, "an unexpected error ended the action"},
      {[] { std::function<void()>()(); }, "an unexpected error ended the action"},
  };
  for (const auto& [fail, expected] : cases) EXPECT_EQ(description_of(fail), expected);
}

}  // namespace
}  // namespace ostrel::test

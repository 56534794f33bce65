// The text of a result's failure, for tests that compare what a refusal says.
#pragma once

#include <string>

#include "failure/failure.h"

namespace ostrel::test {

// Returns why the result holds no value; empty when it holds one.
template <class T>
std::string failure_text(const Result<T>& result) {
  return result ? std::string() : std::string(result.failure().what());
}

}  // namespace ostrel::test

// The text of a result's failure, or of the failure a call throws, for tests that compare
// what a refusal says.
#pragma once

#include <string>

#include "failure/failure.h"

namespace ostrel::test {

// Returns why the result holds no value; empty when it holds one.
template <class T>
std::string failure_text(const Result<T>& result) {
  return result ? std::string() : std::string(result.failure().what());
}

// Returns the message of the failure of kind Kind that the call throws; empty when it
// throws none (a failure of another kind goes on, failing the test).
template <class Kind = Failure, class Call>
std::string thrown_text(const Call& call) {
  try {
    call();
  } catch (const Kind& failure) {
    return failure.what();
  }
  return {};
}

}  // namespace ostrel::test

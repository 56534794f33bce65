// How a failure travels inside the libraries.
//
// A routine that cannot do its job throws Failure, or a type derived from it, whose text is
// the whole message a user reads (the system's own sentence, or one in the form
// "cannot read cell size in 'mesh.txt', line 3: not a number"); the file and line it is
// about travel beside it for tests and logs. A routine whose caller must decide what a
// failure means (a file that may be absent, a value that may be refused) returns a
// Result<T>: the value, or the Failure that says why there is none. Nothing else carries a
// failure: no bare optional, no error out-parameter, no "last error" kept on the side.
// At the boundaries the programs name (an exported C routine, a window's command, a console
// program's main) a Failure becomes the status, the message box or the console line, and
// nothing is thrown across them.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace ostrel {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
  Failure(const std::string& message, std::filesystem::path file, long line = 0)
      : std::runtime_error(message), file_(std::move(file)), line_(line) {}

  // Returns the file the failure is about (empty when it is about none).
  const std::filesystem::path& file() const { return file_; }
  // Returns the line of that file, counted from 1 (0 when no line is meant).
  long line() const { return line_; }

 private:
  std::filesystem::path file_;
  long line_ = 0;
};

// A value, or the failure that says why there is none.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  // Returns whether the value is there.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Returns the value; throws the failure when there is none.
  T& value() & {
    if (!ok()) throw std::get<1>(state_);
    return std::get<0>(state_);
  }
  const T& value() const& {
    if (!ok()) throw std::get<1>(state_);
    return std::get<0>(state_);
  }
  T&& value() && {
    if (!ok()) throw std::get<1>(state_);
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Returns the failure; only when !ok().
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace ostrel

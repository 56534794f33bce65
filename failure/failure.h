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
//
// A failure keeps its type wherever it goes: a type of its own derives from
// FailureKind<itself>, so that a Result holding it, or a copy passed on to another Result,
// throws it again as that type and a catcher can still tell it apart. Failure itself cannot
// be copied from outside, so a failure is never cut down to its base by a copy or by
// `throw` of a reference to it: pass it on with raise() or as a Result.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>

namespace ostrel {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
  Failure(const std::string& message, std::filesystem::path file, long line = 0)
      : std::runtime_error(message), file_(std::move(file)), line_(line) {}
  ~Failure() override = default;

  // Returns the file the failure is about (empty when it is about none).
  const std::filesystem::path& file() const { return file_; }
  // Returns the line of that file, counted from 1 (0 when no line is meant).
  long line() const { return line_; }

  // Throws this failure as the type it was made as.
  [[noreturn]] virtual void raise() const {
    refuse_unkinded();
    throw *this;
  }
  // Returns a copy of this failure, of the type it was made as.
  virtual std::shared_ptr<const Failure> share() const {
    refuse_unkinded();
    return std::shared_ptr<const Failure>(new Failure(*this));
  }

 protected:
  Failure(const Failure&) = default;
  Failure(Failure&&) = default;
  Failure& operator=(const Failure&) = default;
  Failure& operator=(Failure&&) = default;

 private:
  // A type derived from Failure without FailureKind would be copied as a plain Failure.
  void refuse_unkinded() const {
    if (typeid(*this) != typeid(Failure))
      throw std::logic_error(std::string("the failure type ") + typeid(*this).name() +
                             " must derive from FailureKind to keep its type");
  }

  std::filesystem::path file_;
  long line_ = 0;
};

// The base of a failure type of its own: `class NotAGrid : public FailureKind<NotAGrid>`.
// Base is Failure or another kind it refines.
template <class Self, class Base = Failure>
class FailureKind : public Base {
 public:
  using Base::Base;

  [[noreturn]] void raise() const override { throw static_cast<const Self&>(*this); }
  std::shared_ptr<const Failure> share() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// A value, or the failure that says why there is none. The failure is kept as it was made
// (its type included) and value() throws it as that type.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(const Failure& failure) : state_(std::in_place_index<1>, failure.share()) {}

  // Returns whether the value is there.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Returns the value; throws the failure, as its own type, when there is none.
  T& value() & {
    if (!ok()) failure().raise();
    return std::get<0>(state_);
  }
  const T& value() const& {
    if (!ok()) failure().raise();
    return std::get<0>(state_);
  }
  T&& value() && {
    if (!ok()) failure().raise();
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Returns the failure, of the type it was made as. Asking a Result that holds a value
  // for its failure is a mistake of the caller's: it throws std::logic_error.
  const Failure& failure() const {
    if (ok()) throw std::logic_error("a Result holding a value was asked for its failure");
    return *std::get<1>(state_);
  }

 private:
  std::variant<T, std::shared_ptr<const Failure>> state_;
};

}  // namespace ostrel

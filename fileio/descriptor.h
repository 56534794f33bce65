// An open file descriptor that closes itself: the owner of the files that fileio/ opens.
#pragma once

#include <unistd.h>

#include <utility>

namespace ostrel {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int value) : value_(value) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : value_(std::exchange(other.value_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  // Returns the descriptor, or -1 when none is held.
  int get() const { return value_; }
  // Gives the descriptor up to the caller, who closes it.
  int release() { return std::exchange(value_, -1); }
  // Closes the descriptor; a failed close of a file only read is of no account.
  void reset() noexcept {
    if (value_ >= 0) ::close(std::exchange(value_, -1));
  }

 private:
  int value_ = -1;
};

}  // namespace ostrel

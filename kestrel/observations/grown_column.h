// A column of numbers that grows as values come, for tables whose length is known only once
// they are read. A large column lives in pages of its own that the system moves by remapping
// when it grows: growing never holds the old and the new block at once, nothing is copied,
// and room reserved but not yet written takes no memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace ostrel::kestrel {

// Returns a block of at least `bytes` that holds the first `used` bytes of `block` (of
// `capacity` bytes, null for none), which is given up. Throws std::bad_alloc.
void* grow_block(void* block, std::size_t capacity, std::size_t used, std::size_t bytes);
// Gives up a block of grow_block.
void free_block(void* block, std::size_t capacity) noexcept;

template <class T>
class grown_column {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  grown_column() = default;
  grown_column(const grown_column& other) { *this = other; }
  grown_column& operator=(const grown_column& other) {
    if (this != &other) {
      size_ = 0;
      resize(other.size_);
      if (size_ > 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
    }
    return *this;
  }
  ~grown_column() { free_block(data_, capacity_ * sizeof(T)); }

  std::size_t size() const { return size_; }
  T operator[](std::size_t i) const { return data_[i]; }
  T& operator[](std::size_t i) { return data_[i]; }
  void push_back(T value) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = value;
  }
  // Sets the size; new places hold `value`.
  void resize(std::size_t size, T value = T{}) {
    if (size > capacity_) grow(size);
    for (std::size_t i = size_; i < size; ++i) data_[i] = value;
    size_ = size;
  }
  void clear() {
    free_block(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void grow(std::size_t least) {
    std::size_t capacity = capacity_ < 1024 ? 1024 : capacity_ * 2;
    if (capacity < least) capacity = least;
    data_ = static_cast<T*>(
        grow_block(data_, capacity_ * sizeof(T), size_ * sizeof(T), capacity * sizeof(T)));
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

// A column of reals held in 32 bits while every value is exactly a 32-bit real (readings of
// single reals, a constant height), and in 64 bits from the first value that is not: half
// the room for the usual column, the same values either way.
class narrowed_column {
 public:
  std::size_t size() const { return wide_ ? doubles_.size() : floats_.size(); }
  double operator[](std::size_t i) const { return wide_ ? doubles_[i] : floats_[i]; }
  void push_back(double value) {
    if (!wide_ && !fits(value)) widen();
    if (wide_)
      doubles_.push_back(value);
    else
      floats_.push_back(static_cast<float>(value));
  }
  // Sets the size; new places hold `value`.
  void resize(std::size_t size, double value) {
    if (!wide_ && !fits(value)) widen();
    if (wide_)
      doubles_.resize(size, value);
    else
      floats_.resize(size, static_cast<float>(value));
  }
  void set(std::size_t i, double value) {
    if (!wide_ && !fits(value)) widen();
    if (wide_)
      doubles_[i] = value;
    else
      floats_[i] = static_cast<float>(value);
  }
  void clear() {
    floats_.clear();
    doubles_.clear();
    wide_ = false;
  }

 private:
  static bool fits(double value) {
    return static_cast<double>(static_cast<float>(value)) == value;  // NaN never fits
  }
  void widen() {
    doubles_.resize(floats_.size());
    for (std::size_t i = 0; i < floats_.size(); ++i) doubles_[i] = floats_[i];
    floats_.clear();
    wide_ = true;
  }

  bool wide_ = false;
  grown_column<float> floats_;
  grown_column<double> doubles_;
};

}  // namespace ostrel::kestrel

// SHA-256 digests of bytes and of plain files, written as 64 lower-case hexadecimal digits:
// what a record of a result's inputs holds to tell whether they have changed since.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fileio/file_error.h"

namespace ostrel {

// A SHA-256 digest taken in pieces: update() any number of times, then hex_digest() once.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // Returns the digest of everything updated so far; the object is spent afterwards.
  std::string hex_digest();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_{};
  std::array<unsigned char, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// Returns the SHA-256 digest of the bytes.
std::string sha256_hex(std::string_view bytes);

// Returns the SHA-256 digest of a plain file of any size, read a block at a time. Throws
// FileError as the plain-file input does (fileio/input_file.h).
std::string file_sha256_hex(const std::filesystem::path& path);

}  // namespace ostrel

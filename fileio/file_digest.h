// SHA-256 digests of bytes and of plain files, written as 64 lower-case hexadecimal digits:
// what a record of a result's inputs holds to tell whether they have changed since. The
// digest itself is OpenSSL's (libcrypto's EVP interface).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fileio/file_error.h"

struct evp_md_ctx_st;

namespace ostrel {

// A SHA-256 digest taken in pieces: update() any number of times, then hex_digest() once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // Returns the digest of everything updated so far; the object is spent afterwards.
  std::string hex_digest();

 private:
  evp_md_ctx_st* context_;
};

// Returns the SHA-256 digest of the bytes.
std::string sha256_hex(std::string_view bytes);

// Returns the SHA-256 digest of a plain file of any size, read a block at a time. Throws
// FileError as the plain-file input does (fileio/input_file.h).
std::string file_sha256_hex(const std::filesystem::path& path);

}  // namespace ostrel

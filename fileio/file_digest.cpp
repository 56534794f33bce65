/*
 * Computes SHA-256 through OpenSSL's EVP interface. Sha256 owns one digest context from
 * construction to destruction, takes bytes through update() and finishes with hex_digest(). Every
 * EVP status passes through check(), which throws Failure. sha256_hex and file_sha256_hex are
 * one-shot users; the latter feeds a plain file in 64 KiB blocks.
 */
#include "fileio/file_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "failure/failure.h"
#include "fileio/descriptor.h"
#include "fileio/input_file.h"

namespace ostrel {

namespace {

// libcrypto fails only when it cannot allocate or its provider is missing: neither is a fault
// of the files being digested, so it is said as the library's own failure.
void check(int status, const char* call) {
  if (status != 1) throw Failure(std::string("the SHA-256 digest failed in OpenSSL's ") + call);
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // A null context is an allocation failure, so it is reported as bad_alloc and not through
  // check().
  if (context_ == nullptr) throw std::bad_alloc();
  check(EVP_DigestInit_ex(context_, EVP_sha256(), nullptr), "EVP_DigestInit_ex");
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::string_view bytes) {
  check(EVP_DigestUpdate(context_, bytes.data(), bytes.size()), "EVP_DigestUpdate");
}

std::string Sha256::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  check(EVP_DigestFinal_ex(context_, digest, &size), "EVP_DigestFinal_ex");
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte gives two digits, high nibble first: 0x3c becomes "3c", so a 32-byte digest gives
    // 64 characters.
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0xf];
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hex_digest();
}

std::string file_sha256_hex(const std::filesystem::path& path) {
  const Descriptor file(open_regular_input(path));
  Sha256 digest;
  std::string block(1 << 16, '\0');
  for (;;) {
    const ssize_t got = ::read(file.get(), block.data(), block.size());
    if (got > 0) {
      digest.update(std::string_view(block.data(), static_cast<std::size_t>(got)));
    } else if (got == 0) {
      return digest.hex_digest();
    } else if (errno != EINTR) {
      throw FileError("read", path, errno);
    }
  }
}

}  // namespace ostrel

// SHA-256 against the published examples of the standard (FIPS 180-2, appendix B, and the
// NIST test vectors), in one piece, in pieces that straddle the 64-byte blocks, and from files.
#include "fileio/file_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct Vector {
  const char* name;
  std::string bytes;
  const char* digest;
};

std::vector<Vector> vectors() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks of padding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"four blocks",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million a's", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(FileDigest, GivesThePublishedDigests) {
  for (const auto& vector : vectors()) {
    SCOPED_TRACE(vector.name);
    EXPECT_EQ(ostrel::sha256_hex(vector.bytes), vector.digest);
    // In pieces of 1, 63, 64 and 65 bytes in turn: every cut of a block.
    ostrel::Sha256 pieces;
    std::string_view rest = vector.bytes;
    for (size_t turn = 0; !rest.empty(); ++turn) {
      const size_t size = std::min(rest.size(), std::vector<size_t>{1, 63, 64, 65}[turn % 4]);
      pieces.update(rest.substr(0, size));
      rest.remove_prefix(size);
    }
    EXPECT_EQ(pieces.hex_digest(), vector.digest);

    ostrel::test::ScratchFolder folder;
    const auto file = folder / "bytes";
    ostrel::test::write_file(file, vector.bytes);
    EXPECT_EQ(ostrel::file_sha256_hex(file), vector.digest);
  }
}

// A file of several read blocks and a ragged end, against the system's own sha256sum.
TEST(FileDigest, AgreesWithSha256sumOnALargeFile) {
  const auto tool = ostrel::test::installed_program("sha256sum");
  if (tool.empty()) GTEST_SKIP() << "sha256sum is not installed";
  ostrel::test::ScratchFolder folder;
  std::string bytes(3 * 65536 + 77, '\0');
  unsigned state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  ostrel::test::write_file(folder / "bytes", bytes);
  const auto outside = ostrel::test::run_program(tool, {"bytes"}, {}, folder.path());
  ASSERT_EQ(outside.exit_code, 0) << outside.err;
  EXPECT_EQ(ostrel::file_sha256_hex(folder / "bytes"), outside.out.substr(0, 64));
}

TEST(FileDigest, RefusesWhatIsNoPlainFile) {
  ostrel::test::ScratchFolder folder;
  EXPECT_THROW(ostrel::file_sha256_hex(folder / "none"), ostrel::FileError);
  EXPECT_THROW(ostrel::file_sha256_hex(folder.path()), ostrel::FileError);
}

}  // namespace

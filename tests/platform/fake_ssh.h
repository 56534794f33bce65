// A stand-in for ssh for the tests of work done on another computer: it keeps its words
// for the test (in "<script>.words"), passes over the options and the host, and runs the
// remote command here through a shell, as sshd would.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace ostrel::test {

constexpr std::string_view fake_ssh = R"(#!/bin/sh
printf '%s\n' "$@" > "$0.words"
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do shift; done
shift 2
exec /bin/sh -c "$*"
)";

// Writes an executable script named "ssh" into the folder and returns its path.
inline std::filesystem::path write_ssh_script(const ScratchFolder& folder, std::string_view text) {
  const auto path = folder / "ssh";
  write_file(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The words every ssh call starts with, up to the host: no password prompt, a 15 s
// connection limit, no forwarding and no terminal. The remote command follows.
inline std::vector<std::string> expected_ssh_words(const std::string& host) {
  return {"ssh",
          "-o",
          "BatchMode=yes",
          "-o",
          "ConnectTimeout=15",
          "-o",
          "ClearAllForwardings=yes",
          "-T",
          "-a",
          "-x",
          "--",
          host};
}

}  // namespace ostrel::test

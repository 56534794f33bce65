// Pipe addresses, host names handed to ssh, and the files that stand for pipe names.
#include "platform/pipe_transport/pipe_names.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/pipe_transport/system_errors.h"
#include "support/test_support.h"

using namespace ostrel::platform;

// parse_pipe_address accepts \\host\pipe\name, with "pipe" matched regardless of case. The name
// keeps spaces and any later backslashes. An empty host, an empty name, a share other than pipe, a
// single leading backslash or empty text each give invalid_name.
TEST(PipeNames, ParsesAddresses) {
  struct Case {
    const char* text;
    int code;
    const char* host;
    const char* name;
  };
  const Case cases[] = {
      {R"(\\.\pipe\Pelorus_Server)", 0, ".", "Pelorus_Server"},
      {R"(\\node07\PIPE\a b\c)", 0, "node07", R"(a b\c)"},
      {R"(\\node07\pipe\)", system_error::invalid_name, "", ""},
      {R"(\\\pipe\x)", system_error::invalid_name, "", ""},
      {R"(\\node07\share\x)", system_error::invalid_name, "", ""},
      {R"(\.\pipe\x)", system_error::invalid_name, "", ""},
      {"", system_error::invalid_name, "", ""},
  };
  // Host and name are compared only for the cases that parse.
  for (const auto& c : cases) {
    PipeAddress address;
    EXPECT_EQ(parse_pipe_address(c.text, address), c.code) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(address.host, c.host) << c.text;
      EXPECT_EQ(address.name, c.name) << c.text;
    }
  }
}

TEST(PipeNames, LocalHostsAreDotAndThisComputer) {
  // "." and this computer's own name, in any letter case, count as local. "localhost" does not.
  EXPECT_TRUE((PipeAddress{".", "x"}.is_local()));
  const std::string me = local_computer_name();
  ASSERT_FALSE(me.empty());
  std::string shouted = me;
  for (auto& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE((PipeAddress{shouted, "x"}.is_local()));
  EXPECT_FALSE((PipeAddress{"localhost", "x"}.is_local()));
}

// Plain, dotted, user@host and colon-separated hosts are accepted. Empty names, a leading dash,
// spaces, semicolons, $(...), slashes and quotes are refused.
TEST(PipeNames, OnlyPlainHostNamesGoToSsh) {
  for (const char* host : {"node07", "cluster.example.org", "geo@node07", "fe80::1"}) {
    EXPECT_TRUE(is_safe_host_name(host)) << host;
  }
  for (const char* host : {"", "-oProxyCommand=evil", "a b", "a;b", "$(x)", "a/b", "a'b"}) {
    EXPECT_FALSE(is_safe_host_name(host)) << host;
  }
}

// Plain letters and underscores stay as they are. "/", "%" and space become %2F, %25 and %20. The
// leading dot of ".." becomes %2E. Each byte above ASCII is encoded in uppercase hex.
TEST(PipeNames, FileNamesCarryEveryPipeNameSafely) {
  EXPECT_EQ(pipe_file_name("Pelorus_Server"), "Pelorus_Server");
  EXPECT_EQ(pipe_file_name("a/b%c d"), "a%2Fb%25c%20d");
  EXPECT_EQ(pipe_file_name(".."), "%2E.");
  EXPECT_EQ(pipe_file_name("\xC3\xA9"), "%C3%A9");
}

TEST(PipeNames, FoldersArePrivateToTheUser) {
  const std::filesystem::path runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::create_directories(runtime / "ostrel" / "pipe");
  ::chmod((runtime / "ostrel" / "pipe").c_str(), 0755);  // left open by someone

  LocalPipePaths paths;
  ASSERT_EQ(local_pipe_paths("Pelorus_Server", paths), 0);
  EXPECT_EQ(paths.socket, runtime / "ostrel" / "pipe" / "Pelorus_Server");
  for (const auto& folder :
       {runtime / "ostrel", runtime / "ostrel" / "pipe", runtime / "ostrel" / "pipe-info"}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // All three folders end up at 0700 under XDG_RUNTIME_DIR.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  // An empty name is refused with invalid_name, and a 200-character one with filename_exced_range.
  EXPECT_EQ(local_pipe_paths("", paths), system_error::invalid_name);
  EXPECT_EQ(local_pipe_paths(std::string(200, 'x'), paths), system_error::filename_exced_range);
}

TEST(PipeNames, RefusesAPipeFolderThatIsNotAFolder) {
  const std::filesystem::path runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(runtime / "ostrel");
  std::filesystem::create_directories(runtime / "elsewhere");
  // A symlink in place of the ostrel folder is refused with access_denied. The link is removed
  // afterwards so that later tests can create a real folder.
  std::filesystem::create_directory_symlink(runtime / "elsewhere", runtime / "ostrel");
  LocalPipePaths paths;
  EXPECT_EQ(local_pipe_paths("x", paths), system_error::access_denied);
  std::filesystem::remove(runtime / "ostrel");
}

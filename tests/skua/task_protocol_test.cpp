// The task server's protocol: the wire form of its texts (UTF-16LE both ways, requests
// padded with blanks), its limits, and replies that always fit what the controller reads.
#include "skua/task_protocol.h"

#include <gtest/gtest.h>

using namespace ostrel::skua;

namespace {

// Each int is narrowed to its low byte, so a table can mix hexadecimal values with character
// literals.
Bytes bytes(std::initializer_list<int> values) {
  Bytes result;
  for (const int value : values) result.push_back(static_cast<std::uint8_t>(value));
  return result;
}

}  // namespace

TEST(TaskProtocol, RepliesTravelAsUtf16LittleEndian) {
  // Each 16-bit unit goes low byte first: 'O' is 0x004F and travels as 4F 00.
  EXPECT_EQ(utf16le_bytes("OK"), bytes({0x4F, 0, 0x4B, 0}));
  EXPECT_EQ(utf16le_bytes(""), Bytes{});
  EXPECT_EQ(utf16le_bytes("\xC3\xA9"), bytes({0xE9, 0}));                         // é
  EXPECT_EQ(utf16le_bytes("\xE2\x82\xAC"), bytes({0xAC, 0x20}));                  // €
  // A character above the 16-bit range becomes two units, a surrogate pair, so four bytes.
  EXPECT_EQ(utf16le_bytes("\xF0\x9D\x84\x9E"), bytes({0x34, 0xD8, 0x1E, 0xDD}));  // 𝄞
  // A byte that is not UTF-8 turns into one replacement character; the letters around it are kept.
  EXPECT_EQ(utf16le_bytes("a\xFFz"), bytes({'a', 0, 0xFD, 0xFF, 'z', 0}));        // not UTF-8
  // A last odd byte makes no character when a reply is read back as text.
  EXPECT_EQ(utf16le_text(bytes({0x4F, 0, 0x4B, 0, 0x21})), "OK");
  EXPECT_EQ(utf16le_text(utf16le_bytes("Server: Sluice1 Max pipes: 4")),
            "Server: Sluice1 Max pipes: 4");
}

TEST(TaskProtocol, RequestReadsAsItsCharactersPaddedToItsByteCountLessOne) {
  // The text always has the request's byte count less one characters: the decoded units, with a
  // last odd byte read as one more character, then cut or padded with blanks to that length. So
  // "Num pipes:" is 20 bytes and reads as its 10 characters plus 9 blanks, and one byte or none
  // reads as empty.
  const struct {
    Bytes request;
    std::string text;
  } cases[] = {
      {{}, ""},
      {bytes({'N'}), ""},
      {bytes({'N', 0}), "N"},
      {bytes({'N', 0, 'u'}), "Nu"},
      {bytes({'N', 0, 'u', 0}), "Nu "},
      {bytes({'N', 0, 'u', 0, 'm'}), "Num "},
      {utf16le_bytes("Num pipes:"), "Num pipes:         "},
      {bytes({0xE9, 0, 'x', 0}), "\xC3\xA9x "},                // é: decoded, not cut to a byte
      {bytes({0x34, 0xD8, 0x1E, 0xDD}), "\xF0\x9D\x84\x9E "},  // a pair: one character
      {bytes({0x34, 0xD8, 'x', 0}), "\xEF\xBF\xBDx "},         // a lone surrogate
  };
  for (const auto& [request, text] : cases) EXPECT_EQ(request_text(request), text);
}

TEST(TaskProtocol, ARequestFitsTheServersLimitOf1024Bytes) {
  // 512 ASCII characters are 1024 bytes in UTF-16, the limit; 513 would be 1026.
  EXPECT_TRUE(request_fits(std::string(512, 'x')));
  EXPECT_FALSE(request_fits(std::string(513, 'x')));
  // The limit counts the UTF-16 form: 600 bytes of UTF-8 here are 300 characters, so 600 bytes on
  // the wire.
  std::string accented;  // 600 bytes of UTF-8, 300 characters
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
  EXPECT_TRUE(request_fits(accented));
}

TEST(TaskProtocol, ALongLineIsShortenedKeepingItsCause) {
  const std::string folder = "/data/" + std::string(180, 'd');
  // The cause after the last ": " is kept whole and the start is cut with "...". With most 100,
  // the cause ": No space left on device" takes 25 bytes and "..." 3, leaving 72 for "cannot write
  // /data/" (19) and 53 d's.
  const struct {
    std::string line;
    std::size_t most;
    std::string shortened;
  } cases[] = {
      {"write error: No space left on device", 200, "write error: No space left on device"},
      {"cannot write " + folder + "/part.tmp: No space left on device", 100,
       "cannot write /data/" + std::string(53, 'd') + "...: No space left on device"},
      // No cause that leaves room for the start: the line's last half.
      {std::string(150, 'a') + std::string(150, 'b'), 23, "aaaaaaaaaa...bbbbbbbbbb"},
      // A character is never cut.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + std::string(10, 'z'), 13,
       "\xC3\xA9\xC3\xA9...zzzzz"},
  };
  for (const auto& c : cases) {
    const std::string shortened = shortened_line(c.line, c.most);
    EXPECT_EQ(shortened, c.shortened) << c.line;
    // The limit is in bytes of UTF-8: in the last case two é's (4 bytes), "..." and five z's come
    // to 12 of the 13, as a third é would not fit whole.
    EXPECT_LE(shortened.size(), c.most);
  }
}

TEST(TaskProtocol, EveryReplyFitsWhatTheControllerReadsWhole) {
  const std::string line = "cannot write /" + std::string(400, 'd') + ": No space left on device";
  // Whatever the line, the part after "Ended 28: " stays within max_error_line.
  const std::string ended = ended_reply(28, line);
  EXPECT_LE(ended.size(), std::string("Ended 28: ").size() + max_error_line);
  EXPECT_TRUE(ended.starts_with("Ended 28: cannot write /ddd")) << ended;
  EXPECT_TRUE(ended.ends_with("...: No space left on device")) << ended;
  // Status 0 with no line has no colon.
  EXPECT_EQ(ended_reply(0, ""), "Ended 0");
  // An empty status leaves out the number, so the line follows "Ended" straight after the colon.
  EXPECT_EQ(ended_reply({}, "killed"), "Ended: killed");
  // However long a reply is, it is cut so its UTF-16 form fits max_reply_bytes.
  EXPECT_LE(utf16le_bytes(fitted_reply(std::string(30000, 'x') + ": why")).size(), max_reply_bytes);
  EXPECT_EQ(pipe_count_reply("Sluice1", 4), "Server: Sluice1 Max pipes: 4");

  using Kind = TaskReport::Kind;
  // "Ended" may be followed by a blank and a decimal status, then by ": " and an error line;
  // letters after the digits, NULs after the reply, no blank before the number or a longer word
  // make the reply other, and "Error" is the unknown kind.
  const struct {
    std::string reply;
    Kind kind;
    std::optional<int> status;
    std::string error_line;
  } cases[] = {
      {"Running", Kind::running, {}, ""},
      {"Ended 0", Kind::ended, 0, ""},
      {"Ended 4: write error: No space left on device", Kind::ended, 4,
       "write error: No space left on device"},
      {ended, Kind::ended, 28, ended.substr(10)},
      {"Ended", Kind::ended, {}, ""},
      {"Ended: killed", Kind::ended, {}, "killed"},
      {"Ended 0: ", Kind::ended, 0, ""},
      // Anything else after "Ended" is no word of the protocol.
      {"Ended x", Kind::other, {}, ""},
      {std::string("Ended 0\0\0", 9), Kind::other, {}, ""},
      {"Ended 0x: killed", Kind::other, {}, ""},
      {"Ended4", Kind::other, {}, ""},
      {std::string("Running\0", 8), Kind::other, {}, ""},
      {"Huh?", Kind::other, {}, ""},
      {"Request failed", Kind::other, {}, ""},
      {"Not running", Kind::not_running, {}, ""},
      {"Stopped", Kind::stopped, {}, ""},
      {"Error", Kind::unknown, {}, ""},
      {"only pelorus_cluster_task may be started", Kind::other, {}, ""},
      {"Endless", Kind::other, {}, ""},
  };
  for (const auto& c : cases) {
    const TaskReport report = read_task_report(c.reply);
    EXPECT_EQ(report.kind, c.kind) << c.reply;
    EXPECT_EQ(report.status, c.status) << c.reply;
    EXPECT_EQ(report.error_line, c.error_line) << c.reply;
  }
}

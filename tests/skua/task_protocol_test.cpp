// The wire form of the task server's texts: UTF-16LE both ways, requests padded with blanks.
#include "skua/task_protocol.h"

#include <gtest/gtest.h>

using namespace ostrel::skua;

namespace {

Bytes bytes(std::initializer_list<int> values) {
  Bytes result;
  for (const int value : values) result.push_back(static_cast<std::uint8_t>(value));
  return result;
}

}  // namespace

TEST(TaskProtocol, RepliesTravelAsUtf16LittleEndian) {
  EXPECT_EQ(utf16le_bytes("OK"), bytes({0x4F, 0, 0x4B, 0}));
  EXPECT_EQ(utf16le_bytes(""), Bytes{});
  EXPECT_EQ(utf16le_bytes("\xC3\xA9"), bytes({0xE9, 0}));                         // é
  EXPECT_EQ(utf16le_bytes("\xE2\x82\xAC"), bytes({0xAC, 0x20}));                  // €
  EXPECT_EQ(utf16le_bytes("\xF0\x9D\x84\x9E"), bytes({0x34, 0xD8, 0x1E, 0xDD}));  // 𝄞
  EXPECT_EQ(utf16le_bytes("a\xFFz"), bytes({'a', 0, 0xFD, 0xFF, 'z', 0}));        // not UTF-8
  EXPECT_EQ(utf16le_text(bytes({0x4F, 0, 0x4B, 0, 0x21})), "OK");
  EXPECT_EQ(utf16le_text(utf16le_bytes("Server: Sluice1 Max pipes: 4")),
            "Server: Sluice1 Max pipes: 4");
}

TEST(TaskProtocol, RequestReadsAsItsCharactersPaddedToItsByteCountLessOne) {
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

/*
 * Tests the line reading over TextFile. read_text_line splits lines at LF, CR or CR LF and cleans
 * each one, while read_line_if_not_eof keeps the bytes as they are, and the blank-skipping and
 * comment-skipping reads are built on top of them. The text comes either from memory through
 * TextFile::from_text or from real files in a scratch folder; the real files also exercise the
 * reader's block buffer. detect_carriage_returns probes the start of the file and leaves it
 * rewound, and read_line_with_flag takes the flag it returns. Failures to open are checked both as
 * thrown FileError messages and as an empty optional from open_if_readable.
 */
#include "fileio/text_line_reader.h"

#include <sys/stat.h>

#include <vector>

#include "support/test_support.h"

namespace ostrel {
namespace {

using namespace std::string_literals;

// Reads one read_text_line per step until at_end. A final line end therefore adds no extra empty
// line, as the case "A\r\n" giving only {"A"} shows below.
std::vector<std::string> all_text_lines(std::string bytes) {
  TextFile file = TextFile::from_text(std::move(bytes));
  std::vector<std::string> lines;
  while (!file.at_end()) lines.push_back(read_text_line(file));
  return lines;
}

using Lines = std::vector<std::string>;

// A CR directly followed by LF counts as one line end, but LF followed by CR counts as two, so
// "A\n\rB" has an empty line between A and B. A last line end closes the last line without opening
// another, so "A\n\n" gives A and one empty line.
TEST(TextLineReader, EndsLinesAtLfCrOrCrLf) {
  EXPECT_EQ(all_text_lines("A\r\nB"), (Lines{"A", "B"}));
  EXPECT_EQ(all_text_lines("A\rB"), (Lines{"A", "B"}));
  EXPECT_EQ(all_text_lines("A\nB"), (Lines{"A", "B"}));
  EXPECT_EQ(all_text_lines("A\n\rB"), (Lines{"A", "", "B"}));
  EXPECT_EQ(all_text_lines("A\r\rB"), (Lines{"A", "", "B"}));
  EXPECT_EQ(all_text_lines("A\r"), (Lines{"A"}));
  EXPECT_EQ(all_text_lines("A\r\n"), (Lines{"A"}));
  EXPECT_EQ(all_text_lines("A\n\n"), (Lines{"A", ""}));
  EXPECT_EQ(all_text_lines(""), (Lines{}));
}

TEST(TextLineReader, CleansTheLine) {
  // A tab becomes a single blank instead of being dropped.
  EXPECT_EQ(all_text_lines("a\tb"), (Lines{"a b"}));
  // The s suffix keeps the embedded NUL in the string; a plain literal would end at the first zero
  // byte. The NUL, byte 127 and the low control bytes are all removed from the line.
  EXPECT_EQ(all_text_lines("a\0b\x7f"
                           "c\x01\x1f"s),
            (Lines{"abc"}));
  // The three-byte mark at the start of the file is dropped before the first line is split.
  EXPECT_EQ(all_text_lines("\xEF\xBB\xBFx,y\n1,2"), (Lines{"x,y", "1,2"}));
  // Bytes above 127 are kept, so UTF-8 names survive.
  EXPECT_EQ(all_text_lines("caf\xC3\xA9.txt"), (Lines{"caf\xC3\xA9.txt"}));
  // Only a mark at the very start of the file is dropped.
  EXPECT_EQ(all_text_lines("a\n\xEF\xBB\xBF"
                           "b"),
            (Lines{"a",
                   "\xEF\xBB\xBF"
                   "b"}));
}

TEST(TextLineReader, CutsVeryLongLines) {
  // 12000 bytes without a line end come out as a 10240-byte piece and a 1760-byte rest (10240 +
  // 1760 = 12000). The LF then ends the second piece, so end is the third line.
  const auto lines = all_text_lines(std::string(12000, 'x') + "\nend");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 10240u);
  EXPECT_EQ(lines[1].size(), 1760u);
  EXPECT_EQ(lines[2], "end");
}

TEST(TextLineReader, ReadsBinaryBytesWithoutHarm) {
  std::string bytes;
  // Because 37 is odd, (i * 37) & 0xFF visits all 256 byte values in a scattered order, 64 times
  // over. The test checks only that reading finishes and keeps some bytes.
  for (int i = 0; i < 256 * 64; ++i) bytes.push_back(static_cast<char>((i * 37) & 0xFF));
  std::size_t kept = 0;
  for (const auto& line : all_text_lines(bytes)) kept += line.size();
  EXPECT_GT(kept, 0u);
}

// Unlike read_text_line, read_line_if_not_eof keeps tabs and control bytes. It still drops the
// mark at the start and still treats CR, LF and CR LF as line ends. At the end of the file it
// returns an empty string rather than failing.
TEST(TextLineReader, WholeLineReadKeepsTheLineAsItIs) {
  TextFile file = TextFile::from_text(
      "\xEF\xBB\xBF"
      "a\tb\x01\r\nc\rd\ne\n\nlast");
  Lines lines;
  while (!file.at_end()) lines.push_back(read_line_if_not_eof(file));
  EXPECT_EQ(lines, (Lines{"a\tb\x01", "c", "d", "e", "", "last"}));
  EXPECT_EQ(read_line_if_not_eof(file), "");

  // Line ends at every place of a word, among bytes next to CR and LF in value.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    Lines expected;
    std::string text;
    // Lengths 0 to 23 move the line end through every position, and the index (i + length) % 7
    // changes which byte stands right before each end.
    for (std::size_t length = 0; length < 24; ++length) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i)
        line += "\x09\x0b\x0c\x0e\x8a\x8dz"[(i + length) % 7];
      expected.push_back(line);
      text += line + end;
    }
    TextFile more = TextFile::from_text(text);
    lines.clear();
    while (!more.at_end()) lines.push_back(read_line_if_not_eof(more));
    // end[1] tells CR LF apart from a lone CR, whose second char is the terminating NUL.
    EXPECT_EQ(lines, expected) << "ended by " << (end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
  }
}

// A line of blanks only counts as blank and is skipped, but the line returned keeps its own
// blanks. After " " is read, the final LF leaves the file at its end.
TEST(TextLineReader, SkipsToTheNextNonBlankLine) {
  TextFile file = TextFile::from_text("\n   \n  x  \n\n \n");
  EXPECT_EQ(read_next_nonblank_line(file), "  x  ");
  EXPECT_EQ(read_next_nonblank_line(file), " ");
  EXPECT_TRUE(file.at_end());
}

// A data line is the first line that is neither blank nor starting, after leading blanks, with #
// or !, and it is returned trimmed. At the end of the file, or when only comments remain, the
// result is an empty string.
TEST(TextLineReader, SkipsCommentsAndBlankLinesToTheNextDataLine) {
  TextFile file = TextFile::from_text("# head\n! note\n\n   \n  x  \n#\nlast");
  EXPECT_EQ(read_next_data_line(file), "x");
  EXPECT_EQ(read_next_data_line(file), "last");
  EXPECT_EQ(read_next_data_line(file), "");
  TextFile only_comments = TextFile::from_text("# a\n  !b\n");
  EXPECT_EQ(read_next_data_line(only_comments), "");
}

// The flag is 0 when the probe finds CR LF endings and 1 otherwise. The probe reaches a CR LF at
// offsets 511 and 512 but not one at 600 and 601. The empty file gives 1, and so does the file
// that starts with the mark.
TEST(TextLineReader, DetectsCarriageReturnsAndRewinds) {
  struct Case {
    std::string bytes;
    int flag;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", 0},
      {"a\nb\n", 1},
      {std::string(600, 'x') + "\r\n", 1},
      {std::string(511, 'x') + "\r\n", 0},
      {"\xEF\xBB\xBF"
       "a\r\n",
       1},
      {"", 1},
  };
  for (const auto& c : cases) {
    TextFile file = TextFile::from_text(c.bytes);
    EXPECT_EQ(detect_carriage_returns(file), c.flag) << c.bytes.size();
    // Whatever the flag, the probe leaves the file at position 0.
    EXPECT_EQ(file.position(), 0u);
  }
  // The probe starts where the file stands, and the file is rewound all the same.
  TextFile file = TextFile::from_text("a\r\n" + std::string(600, 'x'));
  // From offset 3 the probe sees only x's, so the flag is 1. The file is still rewound to offset
  // 0, so the next byte read is a.
  file.seek(3);
  EXPECT_EQ(detect_carriage_returns(file), 1);
  EXPECT_EQ(file.get(), 'a');
}

TEST(TextLineReader, ReadsRealFilesAcrossBufferBoundaries) {
  test::ScratchFolder folder;
  std::string bytes;
  // Even numbers end with CR and odd ones with CR LF, so both kinds of ending fall across the
  // reader's blocks. The file begins 0\r1\r\n.
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(i) + (i % 2 ? "\r\n" : "\r");
  test::write_file(folder / "lines.txt", bytes);
  TextFile file(folder / "lines.txt");
  EXPECT_EQ(file.size(), bytes.size());
  // The second line already ends in CR LF within the probed start, so the probe returns 0, and
  // that flag is then passed to read_line_with_flag.
  EXPECT_EQ(detect_carriage_returns(file), 0);
  int expected = 0;
  bool all_equal = true;
  while (!file.at_end()) all_equal &= read_line_with_flag(file, 0) == std::to_string(expected++);
  EXPECT_TRUE(all_equal);
  EXPECT_EQ(expected, 100000);
}

TEST(TextLineReader, LineEndsSplitAcrossTheFileBufferStayWhole) {
  test::ScratchFolder folder;
  // The file is read in blocks of 256 KiB: put a CR as the last byte of the first block.
  const std::size_t block = 1 << 18;
  for (const char* after : {"\n", "y"}) {
    std::string bytes;
    while (bytes.size() + 9000 < block) bytes += std::string(8999, 'x') + "\n";
    bytes += std::string(block - 1 - bytes.size(), 'z') + "\r" + after + "last";
    test::write_file(folder / "split.txt", bytes);
    TextFile file(folder / "split.txt");
    Lines lines;
    while (!file.at_end()) lines.push_back(read_text_line(file));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].find_first_not_of('z'), std::string::npos);
    // With LF after it, the CR and LF make one line end, so no empty line appears and last
    // follows. With y after it, the CR ends the z line alone and y starts the next line.
    EXPECT_EQ(lines.back(), std::string(after) == "y" ? "ylast" : "last");
  }
}

TEST(TextFile, AFileThatCannotBeOpenedThrowsOrIsAbsentWhenAskedSo) {
  test::ScratchFolder folder;
  // mkfifo makes a named pipe that nothing ever writes to.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const struct {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {folder / "missing.txt", "cannot open '" + (folder / "missing.txt").string() +
                                   "' for reading: No such file or directory"},
      {folder.path(), "cannot read '" + folder.path().string() + "': it is not a regular file"},
      // Opening a pipe with no writer must neither wait nor be read as an empty file.
      {folder / "pipe",
       "cannot read '" + (folder / "pipe").string() + "': it is not a regular file"},
  };
  for (const auto& c : cases) {
    try {
      TextFile file(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    // open_if_readable turns each of the three failures into an empty optional instead of
    // throwing.
    EXPECT_FALSE(TextFile::open_if_readable(c.path).has_value()) << c.path;
  }
  test::write_file(folder / "there.txt", "first\nsecond");
  auto there = TextFile::open_if_readable(folder / "there.txt");
  ASSERT_TRUE(there.has_value());
  EXPECT_EQ(read_text_line(*there), "first");
  EXPECT_EQ(read_text_line(*there), "second");
  EXPECT_TRUE(there->at_end());
}

// read fills the whole array and returns the count. unget steps back one byte, so get returns d
// again. A seek past the end is not an error and leaves the file at its end, and rewind returns to
// offset 0.
TEST(TextFile, SeeksStepsBackAndReadsBlocks) {
  TextFile file = TextFile::from_text("abcdef");
  char block[4];
  EXPECT_EQ(file.read(block), 4u);
  EXPECT_EQ(std::string(block, 4), "abcd");
  file.unget();
  EXPECT_EQ(file.get(), 'd');
  file.seek(100);
  EXPECT_TRUE(file.at_end());
  file.rewind();
  EXPECT_EQ(file.get(), 'a');
}

}  // namespace
}  // namespace ostrel

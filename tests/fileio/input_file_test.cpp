#include "fileio/input_file.h"

#include <string>
#include <vector>

#include "support/test_support.h"

namespace ostrel {
namespace {

using Lines = std::vector<std::string>;

TEST(ReadLines, SplitsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  test::ScratchFolder folder;
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      // Only a CR right before the LF is a line end's: others stay in the line.
      {"a\rb\r\r\n", {"a\rb\r"}},
      // A byte-order mark that begins the file is no part of its text; one later is.
      {"\xEF\xBB\xBF"
       "a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
      {"\xEF\xBB\xBF", {}},
  };
  for (const auto& c : cases) {
    test::write_file(folder / "lines.txt", c.bytes);
    EXPECT_EQ(read_lines(folder / "lines.txt"), c.lines) << c.bytes;
  }
  EXPECT_THROW(read_lines(folder / "missing.txt"), FileError);
  EXPECT_THROW(read_lines(folder.path()), FileError);
}

}  // namespace
}  // namespace ostrel

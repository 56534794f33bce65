// Counting the values of a model file, as the reader takes them, for the message that
// refuses a model of another mesh.
#include "ubc/model_file_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "fortio/list_reader.h"
#include "support/test_support.h"

namespace ostrel::ubc {
namespace {

using test::ScratchFolder;
using test::write_file;

TEST(ModelFileReader, CountsTheValuesAsTheReadTakesThem) {
  ScratchFolder folder;
  const struct {
    const char* text;
    std::size_t count;
  } cases[] = {
      {"2*0.5\r\n0.0123 -1\n-1.0E32\n", 5},  // a repeat counts its copies
      {"\xEF\xBB\xBF 1 2 3\n", 3},           // a byte-order mark is no value
      {"1\n2\n3 a note after them\n", 3},    // to the first text that is no number
      {"1 2\ninf 3\n", 2},                   // nor a finite one
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(folder / "model", c.text);
    EXPECT_EQ(count_model_values(folder / "model"), c.count);
  }
  // The reader refuses a file of another count; the count names how many it holds.
  write_file(folder / "model", "1\n2\n3\n4\n");
  std::vector<float> values(3);
  EXPECT_THROW(read_model_values(folder / "model", values), fortio::ReadError);
  EXPECT_EQ(count_model_values(folder / "model"), 4u);
}

}  // namespace
}  // namespace ostrel::ubc

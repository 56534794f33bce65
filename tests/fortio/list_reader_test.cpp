/*
 * Tests ListReader, which reads list-directed values from a line source into spans or into several
 * variables; the source is BufferLines over a text or StreamLines over a stream. The tests cover
 * separators, r*v repeat counts, the rule that a read drops what is left of its last line, real
 * and integer forms, ReadError kinds and messages with the line they name, and read_column for
 * fixed columns. Reals::finite or Reals::any, given at construction, decides whether inf and nan
 * are accepted.
 */
#include "fortio/list_reader.h"

#include <sstream>
#include <vector>

#include "support/test_support.h"

using namespace ostrel::fortio;

namespace {

template <typename T>
std::vector<T> read_all(std::string_view text, std::size_t count) {
  BufferLines lines(text);
  ListReader reader(lines);
  std::vector<T> values(count);
  reader.read(std::span<T>(values));
  return values;
}

// Returns the kind of the ReadError that a float read throws. A read that succeeds is recorded as
// a test failure, and the BadValue returned in that case carries no meaning.
ReadError::Kind failure_of(std::string_view text, std::size_t count) {
  try {
    read_all<float>(text, count);
  } catch (const ReadError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no read error for '" << text << "'";
  return ReadError::Kind::BadValue;
}

}  // namespace

TEST(ListReader, TakesBlanksCommasTabsAndLineEndsAsSeparators) {
  const std::vector<float> expected{1, 2, 3, 4, 5, 6};
  // The values past the six asked for, the 7 and the junk, are never parsed, so they cause no
  // error.
  for (const char* text :
       {"1 2 3 4 5 6", "1,2,3,4,5,6", "1\t2 , 3\n4\r\n5,\n 6", "  1 2\n\n3 4\n5 6 7 junk"})
    EXPECT_EQ(read_all<float>(text, 6), expected) << text;
}

TEST(ListReader, ExpandsRepeatCounts) {
  // r*v stands for r copies of v; this holds for integers too and mixes with plain values in one
  // line.
  EXPECT_EQ(read_all<float>("3*100.0 25", 4), (std::vector<float>{100, 100, 100, 25}));
  EXPECT_EQ(read_all<float>("2*0.5", 2), (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(read_all<std::int32_t>("2*7,1", 3), (std::vector<std::int32_t>{7, 7, 1}));
}

TEST(ListReader, ReadSpanningLinesDropsTheRestOfItsLastLine) {
  BufferLines lines("1 2\n3 4 5 ignored text\n6\n7 8");
  ListReader reader(lines);
  float a[3];
  reader.read(a);
  EXPECT_EQ(a[2], 3.0f);
  EXPECT_EQ(reader.line_number(), 2);
  std::int32_t i = 0;
  reader.read_values(i);
  EXPECT_EQ(i, 6);  // the 4 and 5 went with the line
  // A repeat that outlasts its read is dropped as well.
  BufferLines repeated("4*1.5\n2.5");
  ListReader second(repeated);
  double x = 0, y = 0;
  // Two of the four 1.5s are used, and the other two are dropped with the line, so the next read
  // gets 2.5.
  second.read_values(x, y);
  second.read_values(x);
  EXPECT_EQ(x, 2.5);
}

TEST(ListReader, ReadsRealFormsWithoutLocale) {
  // D or d marks the exponent as E does, and a number with a point only before or only after its
  // digits is a valid real.
  EXPECT_EQ(read_all<double>("+1.5 -2 .5 3. 1e3 1.5D+02 2d-1 -0.0", 8),
            (std::vector<double>{1.5, -2, 0.5, 3, 1000, 150, 0.2, -0.0}));
}

TEST(ListReader, RefusesWhatIsNotANumberOfTheKindAsked) {
  // For an integer read, a point, an exponent, letters, a doubled sign or a value beyond 32 bits
  // each throw.
  for (const char* text : {"3.0", "3e2", "abc", "++3", "99999999999"}) {
    BufferLines lines(text);
    ListReader reader(lines);
    std::int32_t value = 0;
    EXPECT_THROW(reader.read_values(value), ReadError) << text;
  }
  // Two values where three are asked for give EndOfInput. An empty item between commas or before
  // the first value, a slash, a missing, zero or non-numeric repeat count, a blank after the star,
  // and a real beyond float range all give BadValue.
  const struct {
    const char* text;
    ReadError::Kind kind;
  } cases[] = {
      {"1 2", ReadError::Kind::EndOfInput},   {"1,,2 3", ReadError::Kind::BadValue},
      {", 1 2 3", ReadError::Kind::BadValue}, {"1 2 / 3", ReadError::Kind::BadValue},
      {"1 x 3", ReadError::Kind::BadValue},   {"*5 1 2", ReadError::Kind::BadValue},
      {"0*5 1 2", ReadError::Kind::BadValue}, {"3* 1", ReadError::Kind::BadValue},
      {"a*5 1 2", ReadError::Kind::BadValue}, {"1 2 1e99", ReadError::Kind::BadValue},
      {"1 2 --3", ReadError::Kind::BadValue},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.text, 3), c.kind) << c.text;
}

// Where values must be finite numbers "inf" and "nan" are refused; a real or an integer
// beyond its type is refused everywhere, as too large. A message quotes the start of a long token,
// cut at a whole UTF-8 character.
TEST(ListReader, RefusesNumbersThatAreNoFiniteNumberOfTheirType) {
  // Quoted tokens are cut to at most 40 bytes followed by '...', as in the 40 nines or '-0.00'
  // with 35 ones. In long_token the two-byte character would fill bytes 40 and 41, so the cut
  // falls before it, at 39 bytes.
  const std::string long_token = "1." + std::string(37, '5') + "\xC3\xA9" + std::string(100, 'x');
  // 3.4e38 is still within float range, while -1e39 and 1D40 are beyond it. Reals::any accepts inf
  // but does not let a value beyond its type through.
  const struct {
    const char* kind;  // of the values read
    std::string text;
    Reals reals;
    std::string message;  // none: the values are read
  } cases[] = {
      {"float", "1 inf 3", Reals::any, ""},
      {"float", "1 -Infinity 3", Reals::finite, "'-Infinity' is not a finite number"},
      {"float", "1\n2*nan", Reals::finite, "'nan' is not a finite number"},
      {"double", "NaN 2 3", Reals::finite, "'NaN' is not a finite number"},
      {"float", "1 2 3.4e38", Reals::finite, ""},
      {"float", "1 2 -1e39", Reals::any, "'-1e39' is too large for a 32-bit real"},
      {"float", "1 2 1D40", Reals::finite, "'1D40' is too large for a 32-bit real"},
      {"double", "1 2 1e309", Reals::finite, "'1e309' is too large for a 64-bit real"},
      {"double", "1 2 -0.00" + std::string(5000, '1') + "e5000", Reals::finite,
       "'-0.00" + std::string(35, '1') + "...' is too large for a 64-bit real"},
      {"float", "1 2 " + std::string(1000, '9'), Reals::finite,
       "'" + std::string(40, '9') + "...' is too large for a 32-bit real"},
      {"float", "1 2 " + long_token, Reals::finite,
       "'1." + std::string(37, '5') + "...' is not a real number"},
      {"float", "1 2 a*" + long_token, Reals::finite,
       "'a*1." + std::string(36, '5') + "...' is not a repeat count and value"},
      {"int32", "1 2147483647 -2147483648", Reals::finite, ""},
      {"int32", "1 2147483648 3", Reals::finite, "'2147483648' is too large for a 32-bit integer"},
      {"int32", "1 2 -2147483649", Reals::any, "'-2147483649' is too large for a 32-bit integer"},
      {"int32", "1 2 +99999999999", Reals::any, "'+99999999999' is too large for a 32-bit integer"},
      {"int32", "1 2 2147483648.0", Reals::any, "'2147483648.0' is not an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    BufferLines lines(c.text);
    ListReader reader(lines, c.reals);
    float floats[3];
    double doubles[3];
    std::int32_t integers[3];
    // Each case reads three values of its kind. An empty expected message means the read must
    // succeed, and every refusal must be of kind BadValue.
    try {
      if (std::string_view(c.kind) == "float")
        reader.read(floats);
      else if (std::string_view(c.kind) == "double")
        reader.read(doubles);
      else
        reader.read(integers);
      EXPECT_EQ(c.message, "");
    } catch (const ReadError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.kind(), ReadError::Kind::BadValue);
    }
  }
}

TEST(ListReader, ReadsValuesOfSeveralKindsInOneRecord) {
  BufferLines lines("45.5, 2*-10 rest\n90 0 1.0\n");
  ListReader reader(lines);
  double a = 0, b = 0;
  std::int32_t flag = 0;
  reader.read_mixed(a, b, flag);
  EXPECT_EQ(a, 45.5);
  EXPECT_EQ(b, -10.0);
  EXPECT_EQ(flag, -10);
  EXPECT_THROW(reader.read_mixed(a, b, flag), ReadError);  // 1.0 is no integer
}

TEST(ListReader, ReportsTheLineOfAFailure) {
  BufferLines lines("1\n2\nx");
  ListReader reader(lines);
  float values[3];
  try {
    // The x on the third line fails, and the error names that line, counting from 1.
    reader.read(values);
    FAIL();
  } catch (const ReadError& error) {
    EXPECT_EQ(error.line(), 3);
    EXPECT_STREQ(error.what(), "'x' is not a real number");
  }
}

TEST(ListReader, ReadsTextLinesBetweenListReads) {
  BufferLines lines("first line  \r\n1 2 rest\nthird\n");
  ListReader reader(lines);
  EXPECT_EQ(reader.read_line(), "first line  ");
  float a = 0, b = 0;
  reader.read_values(a, b);
  EXPECT_EQ(reader.read_line(), "third");
  EXPECT_EQ(reader.read_line(), std::nullopt);
  // A read of no values takes one line.
  BufferLines two("skip\nkeep\n");
  ListReader skipper(two);
  // Reading an empty span still consumes one line.
  skipper.read(std::span<float>());
  EXPECT_EQ(skipper.read_line(), "keep");
}

TEST(ListReader, ReadsAStreamLineByLineAsTheReadsNeedThem) {
  std::istringstream console("name.txt\r\n3,\n7\nnext\n");
  StreamLines lines(console);
  ListReader reader(lines);
  EXPECT_EQ(reader.read_line(), "name.txt");
  std::int32_t low = 0, high = 0;
  // StreamLines pulls lines from the stream only as reads need them. After 3, ends its line, the
  // read goes on to the 7 on the next line, and the text line after that stays for read_line.
  reader.read_values(low, high);
  EXPECT_EQ(low, 3);
  EXPECT_EQ(high, 7);
  EXPECT_EQ(reader.read_line(), "next");
  EXPECT_EQ(reader.read_line(), std::nullopt);
}

TEST(ReadColumn, ReadsAFixedColumnIgnoringBlanks) {
  const struct {
    const char* field;
    double value;
  } cases[] = {{"    1234.5", 1234.5}, {"       123", 123}, {"          ", 0}, {" 1 2 . 5 ", 12.5},
               {"-1.5E+02", -150},     {"1.5D2", 150},      {"1.5+2", 150},    {"2.5-1", 0.25}};
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_TRUE(read_column(c.field, value)) << c.field;
    EXPECT_EQ(value, c.value) << c.field;
  }
  double value;
  // Any other character makes the read fail and return false.
  EXPECT_FALSE(read_column("  12x4", value));
}

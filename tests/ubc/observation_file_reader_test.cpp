// Reading the observation file and the predicted data file: the header lines with and
// without comment lines, the direction flag, and the forms of a predicted datum.
#include "ubc/observation_file_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.h"
#include "support/test_support.h"

namespace ostrel::ubc {
namespace {

// Each test opens its readers through this fixture: the text is written to one scratch file,
// "data", and read back in the header form asked for, with comment lines as the default.
class ObservationFileReading : public ::testing::Test {
 protected:
  ObservationFileReader open(const std::string& text, HeaderForm form = HeaderForm::comment_lines) {
    // Each call rewrites the same file, so "fields" below is read to its end before "text" is
    // opened over it.
    test::write_file(folder_ / "data", text);
    return ObservationFileReader(folder_ / "data", "data", "test data", form);
  }
  test::ScratchFolder folder_;
};

// A header whose second line holds no integer third field gives back `start`: "1.5" is no integer,
// and the "0" after "!" is comment, so 7 comes back. In "2*60 3 4" the repeat fills two fields, so
// 3 is the flag.
TEST_F(ObservationFileReading, DirectionFlagCountsOnlyWhenItReadsAsAnInteger) {
  const struct {
    const char* second_line;
    std::int32_t start, flag;
  } cases[] = {
      {"60 15", 1, 1},
      {"60 15", 0, 0},
      {"60 15 1.5", 1, 1},
      {"60 15 0", 1, 0},
      {"60,15,-1 ! flag", 1, -1},
      {"60 15 ! 0", 7, 7},
      {"2*60 3 4", 1, 3},
  };
  for (const auto& c : cases) {
    ObservationFileReader file =
        open(std::string("! comment\n60 15 54000\n!\n") + c.second_line + "\n 4 ! data\n");
    EXPECT_EQ(file.read_magnetic_header(c.start), c.flag) << c.second_line;
    EXPECT_EQ(file.read_count(), 4) << c.second_line;
  }
}

TEST_F(ObservationFileReading, ModelledLinesOf44CharactersAreReadInColumns) {
  // The widths of the columns are 10, 10, 10 and 14, which makes 44; trailing blanks are dropped
  // before a line's length is judged.
  ObservationFileReader file = open(
      "      40.0      60.0    1010.0     11.000000\n"     // 44: columns
      "       40.0      60.0    1010.0     11.000000\n"    // 45: free format, same values
      "135.000000140.0000001005.00000    -17.000000   \n"  // 44 before its trailing blanks
      "135.000000140.0000001005.00000     -17.000000\n"    // run together in 45: no values
      "   1   2   3   4   5\n");                           // free format: the first four
  const Datum expected[] = {{40, 60, 1010, 11, 0}, {40, 60, 1010, 11, 0}, {135, 140, 1005, -17, 0}};
  for (const Datum& e : expected) {
    const Result<Datum> d = file.read_modelled(false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->x, e.x);
    EXPECT_EQ(d->y, e.y);
    EXPECT_EQ(d->z, e.z);
    EXPECT_EQ(d->value, e.value);
  }
  // The 45-character line that runs together gives no datum, yet reading goes on with the next
  // line.
  EXPECT_FALSE(file.read_modelled(false));
  const Result<Datum> d = file.read_modelled(false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->value, 4.0f);
  // Past the last line the free form throws, while the directional form returns an empty result.
  EXPECT_THROW(file.read_modelled(false), Failure);
}

TEST_F(ObservationFileReading, DirectionalRecordsAreReadInTheirColumns) {
  // The columns are 10, 10, 10, 8, 8 and 14 wide; the 7 of the third line lies inside the value
  // columns.
  ObservationFileReader file = open(
      "     100.0     155.0    1003.0   60.00   15.00         990.0\n"
      "      10.0      20.0      30.0\n"  // short: the rest is blank, so zero
      "         1         2         3                          7\n");  // whole numbers
  Result<Datum> d = file.read_modelled(true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->x, 100.0f);
  EXPECT_EQ(d->value, 990.0f);
  d = file.read_modelled(true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->z, 30.0f);
  EXPECT_EQ(d->value, 0.0f);
  d = file.read_modelled(true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->y, 2.0f);
  EXPECT_EQ(d->value, 7.0f);
  EXPECT_FALSE(file.read_modelled(true));  // the end of the file
}

// In free format the header values may run over lines, a "!" is no comment, and the
// header lines are copied as text.
TEST_F(ObservationFileReading, FreeFormatHeadersAndTheirFailures) {
  ObservationFileReader fields =
      open("60 15\n54000 ! field\n60 15 1  \n 2\n", HeaderForm::free_format);
  // The field values run over two lines, and the rest of the second line is not returned as header
  // text.
  const MagneticField field = fields.read_field_line();
  EXPECT_EQ(field.inclination, 60);
  EXPECT_EQ(field.intensity, 54000);
  EXPECT_EQ(fields.read_header_text(), "60 15 1");
  EXPECT_EQ(fields.read_count(), 2);

  ObservationFileReader text =
      open("60 15 54000   \n60 15 1\n3\n1 2 3 4 5 6\n7 8 9\n", HeaderForm::free_format);
  EXPECT_EQ(text.read_header_text(), "60 15 54000");
  EXPECT_EQ(text.read_header_text(), "60 15 1");
  EXPECT_EQ(text.read_count(), 3);
  double values[3];
  text.read_values(values);
  EXPECT_EQ(values[2], 3.0f);
  // Each read starts a new line, so 4, 5 and 6 are skipped and 7 comes first.
  text.read_values(values);
  EXPECT_EQ(values[0], 7.0f);
  try {
    text.read_values(values);
    ADD_FAILURE() << "read past the end";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "cannot read the test data file 'data', line 5: the input ends before all values "
                 "are read");
    EXPECT_EQ(failure.file(), folder_ / "data");
    // The line given is 5, the file's last line.
    EXPECT_EQ(failure.line(), 5);
  }

  test::write_file(folder_ / "short", "60 15 54000\n");
  // Without a description the message names only the file.
  ObservationFileReader short_file(folder_ / "short", "short");
  short_file.read_header_text();
  try {
    short_file.read_header_text();
    ADD_FAILURE() << "a second header line was read";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "cannot read 'short', line 1: the file ends in its header lines");
  }
}

}  // namespace
}  // namespace ostrel::ubc

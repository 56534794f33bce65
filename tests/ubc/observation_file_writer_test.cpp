// The observation file in the setup program's fixed fields, the refinement program's edit
// fields (magnetic and gravity), Dunlin's twelve-column fields and Petrel's free format, the
// errors each form writes as 0, and the error formula in the precision of each program's
// readings.
#include "ubc/observation_file_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/test_support.h"

namespace ostrel::ubc {
namespace {

TEST(ObservationFileWriter, WritesEachProgramsForm) {
  test::ScratchFolder folder;
  {
    ObservationFileWriter file(folder / "fixed.obs", ObservationNumbers::fixed_fields);
    file.field_lines({65, -20.125, 55000});
    file.count_line(2);
    for (double v : {10.0, 20.0, 30.5, -12.34567, 1.5}) file.number(v);
    file.text("L100");
    file.end_line();
    file.number(123456789012.0);  // wider than its field: one blank before it
    file.number(2);
    file.number(3);
    file.no_value();
    file.end_line();
    file.commit();
  }
  EXPECT_EQ(
      test::read_file(folder / "fixed.obs"),
      "65.00 -20.13 55000.00\r\n65.00 -20.13 1\r\n 2\r\n"
      "       10.0000       20.0000       30.5000      -12.3457        1.5000          L100\r\n"
      " 123456789012.0000        2.0000        3.0000             *        0.0000\r\n");
  {
    ObservationFileWriter file(folder / "edit.obs", ObservationNumbers::edit_fields);
    file.field_lines({65, -20.125, 55000});
    file.count_line(2);
    for (double v : {10.0, 20.0, 30.55, 100.0, 6.0}) file.number(v);
    file.end_line();
    for (double v : {12345678901.0, 2.0, 3.0, -1234567890.0, 0.005}) file.number(v);
    file.end_line();
    file.commit();
  }
  EXPECT_EQ(test::read_file(folder / "edit.obs"),
            " 65.0 -20.125 55000.0\n 65.0 -20.125 1\n 2\n"
            "      10.0      20.0      30.6      100.00        6.00\n"
            "**********       2.0       3.0************        0.01\n");
  // The refinement program's gravity data: four decimals, rounded as the setup program
  // rounds them (2.00025 is held as 2.000249999...), and a blank before a wider number.
  {
    ObservationFileWriter file(folder / "grav.obs", ObservationNumbers::gravity_edit_fields);
    file.count_line(2);
    for (double v : {151.25, 1151.3, 105.0, 2.00025, double{0.004f}}) file.number(v);
    file.end_line();
    for (double v : {1.0, 2.0, 3.0, -12345678.9, 0.0015}) file.number(v);
    file.end_line();
    file.commit();
  }
  EXPECT_EQ(test::read_file(folder / "grav.obs"),
            " 2\n"
            "     151.2    1151.3     105.0      2.0003      0.0040\n"
            "       1.0       2.0       3.0 -12345678.9000      0.0015\n");
  // Dunlin's and Petrel's subsets: header lines copied as they stand, then each number
  // from its 32-bit value (1150.05f is 1150.0500488...; 2045.25 and 0.125 are halves).
  {
    ObservationFileWriter file(folder / "twelve.obs", ObservationNumbers::twelve_column_fields);
    file.copied_line(" 65.0 10.0 55000.0");
    file.count_line(2);
    for (double v : {1150.05f, 2045.25f, -0.05f, 0.125f, 1.0e12f}) file.number(v);
    file.end_line();
    for (double v : {123456789.0f, 1.0f, 2.0f, 99999999.99f, -0.004f}) file.number(v);
    file.end_line();
    file.commit();
  }
  EXPECT_EQ(test::read_file(folder / "twelve.obs"),
            " 65.0 10.0 55000.0\n       2\n"
            "      1150.1      2045.2        -0.1        0.12************\n"
            " 123456792.0         1.0         2.0100000000.00       -0.00\n");
  {
    ObservationFileWriter file(folder / "free.obs", ObservationNumbers::free_format);
    file.copied_line(" 65.0 10.0 55000.0");
    file.copied_line(" 65.0 10.0 1");
    file.count_line(1);
    for (double v : {1150.55, 2045.1, -0.0, 123456789.0, 1.0e-5}) file.number(v);
    file.end_line();
    file.commit();
  }
  EXPECT_EQ(test::read_file(folder / "free.obs"),
            " 65.0 10.0 55000.0\n 65.0 10.0 1\n 1\n 1150.55 2045.1 -0.0 123456789.0 1.0E-05\n");
}

// A northing of 10,000,000 fills the refinement program's ten columns: it stands apart from
// the easting before it, so that a reader takes the two numbers back.
TEST(ObservationFileWriter, ACoordinateThatFillsItsFieldStandsApart) {
  const struct {
    ObservationNumbers numbers;
    double x, y;
  } cases[] = {
      {ObservationNumbers::gravity_edit_fields, 500025.0, 10000000.0},
      {ObservationNumbers::gravity_edit_fields, 500025.0, 9999999.96},  // 10000000.0
      {ObservationNumbers::gravity_edit_fields, 500207.5, 10000002.8},
      {ObservationNumbers::edit_fields, 500025.0, 10000000.0},
      {ObservationNumbers::edit_fields, 999999.9, 9999999.9},
  };
  test::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.numbers)) + " " + std::to_string(c.y));
    {
      ObservationFileWriter file(folder / "data.obs", c.numbers);
      file.count_line(1);
      for (double v : {c.x, c.y, 105.0, 0.5, 0.035}) file.number(v);
      file.end_line();
      file.commit();
    }
    std::istringstream text(test::read_file(folder / "data.obs"));
    long long count = 0;
    double x = 0, y = 0, z = 0, value = 0, error = 0;
    ASSERT_TRUE(text >> count >> x >> y >> z >> value >> error);
    EXPECT_NEAR(x, c.x, 0.05);
    EXPECT_NEAR(y, c.y, 0.05);
    EXPECT_EQ(z, 105.0);
  }
}

// An error is written as 0 when no digit of its text in the form is other than 0.
TEST(ObservationFileWriter, KnowsTheErrorsAFormWritesAsZero) {
  const struct {
    ObservationNumbers numbers;
    double error;
    bool zero;
  } cases[] = {
      {ObservationNumbers::gravity_edit_fields, 0.004, false},
      {ObservationNumbers::gravity_edit_fields, 0.00004, true},
      {ObservationNumbers::gravity_edit_fields, 0.00005, false},  // 0.0001
      {ObservationNumbers::gravity_edit_fields, 0.00005f, true},  // 0.0000499999...
      {ObservationNumbers::gravity_edit_fields, -0.00001, true},  // -0.0000
      {ObservationNumbers::gravity_edit_fields, 0.0, true},
      {ObservationNumbers::edit_fields, 0.004, true},
      {ObservationNumbers::edit_fields, 0.005f, true},  // 0.00499999...
      {ObservationNumbers::edit_fields, 0.006, false},
      {ObservationNumbers::edit_fields, 1.0e12, false},  // asterisks
      {ObservationNumbers::fixed_fields, 0.00004, true},
      {ObservationNumbers::fixed_fields, 0.0001, false},
      {ObservationNumbers::free_format, 1.0e-9, false},
      {ObservationNumbers::free_format, 0.0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written_as_zero(c.numbers, c.error), c.zero)
        << static_cast<int>(c.numbers) << " " << c.error;
}

// A 32-bit reading worked in 32 bits and in 64 bits can round to different two-decimal
// errors, so each program keeps the precision of its readings.
TEST(ObservationFileWriter, ErrorIsWorkedInThePrecisionOfTheReadings) {
  EXPECT_EQ(observation_error(100.0f, 5.0f, 1.0f), 6.0f);
  EXPECT_EQ(observation_error(-12.34567, 5.0, 1.0), 1.6172835f);
  test::ScratchFolder folder;
  {
    ObservationFileWriter file(folder / "edit.obs", ObservationNumbers::edit_fields);
    file.count_line(2);
    for (float error : {observation_error(-367.45f, 10.0f, 1.0f),
                        observation_error<double>(-367.45f, 10.0f, 1.0f)}) {
      for (double v : {0.0, 0.0, 0.0, -367.45}) file.number(v);
      file.number(error);
      file.end_line();
    }
    file.commit();
  }
  EXPECT_EQ(test::read_file(folder / "edit.obs"),
            " 2\n"
            "       0.0       0.0       0.0     -367.45       37.74\n"
            "       0.0       0.0       0.0     -367.45       37.75\n");
}

}  // namespace
}  // namespace ostrel::ubc

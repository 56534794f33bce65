// The observation file: magnetic field lines, the count line, 14-character fields, "*" for
// a value without data, one datum a cell or several from the list, and label mode.
#include "kestrel/observations/observation_file_writer.h"

#include <gtest/gtest.h>

#include "common/number_format.h"
#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using test::read_file;
using test::ScratchFolder;

// Other windows in these tests bear out the order first column, column after the last, first row,
// row after the last, so {1, 3, 1, 3} spans the whole two-by-two grid.
constexpr observation_window whole{1, 3, 1, 3};

// Two by two cells: three hold a datum, one of them without data.
placed_observations two_by_two() {
  // Cell (1, 2) stays empty. Cell (2, 1) carries the -1.0E32 no-data reading, which is written as
  // "*" with an uncertainty of 0.
  placed_observations data;
  data.reset(2, 2);
  data.cell(1, 1) = cell_datum{1, 10, 20, 30.5f, {100, 0, 0}, 0, 0, 0};
  data.cell(2, 1) = cell_datum{1, 30, 20, 31, {-1.0E32f, 0, 0}, 0, 0, 0};
  data.cell(2, 2) = cell_datum{1, 30, 40, 32, {-12.34567f, 0, 0}, 0, 0, 0};
  data.cells_with_data = 3;
  return data;
}

struct ObservationFile : ::testing::Test {
  ScratchFolder folder;
  RecordingPrompt prompt;
  RecordingProgress progress;
  inversion_definition d;
  // Starts at -1 so a test can tell that the writer set it to the number of rows written.
  int nout = -1;

  ObservationFile() {
    // 5 % with a floor of 1 makes the uncertainty 0.05 |v| + 1, so 100 gives 6.0000 and -12.34567
    // gives 1.6173.
    d.error_percent = 5;
    d.error_floor = 1;
    d.obs_data_per_cell = 1;
  }
  std::string write(const placed_observations& data, int types = 1, int imode = 0,
                    observation_window window = whole) {
    EXPECT_EQ(write_inversion_data(d, types, data, imode, folder / "data.obs", window, nout, prompt,
                                   progress),
              0);
    return std::filesystem::exists(folder / "data.obs") ? read_file(folder / "data.obs") : "";
  }
};

// The stations go into the mesh's axes, whose +y lies at map azimuth +rotation: so does the
// field, whose declination there is the map's less the rotation (the physics is checked by
// a forward model in tests/kestrel/inversion/rotated_survey_test.cpp).
TEST_F(ObservationFile, MagneticHeaderGivesTheDeclinationInTheMeshsAxes) {
  d.inversion_method = inversion_method::ubc_magnetic_v5;
  d.mag_inclination = 65;
  d.mag_declination = 10;
  d.mag_intensity = 55000;
  // The declination written is the map's 10 less the rotation when a transform is defined: 30
  // gives -20 and -20 gives 30. An equal scale of 2 changes nothing, an x scale of -1 flips the
  // sign, and with no transform the 10 stands.
  const struct {
    bool defined;
    double rotation, x_scale, y_scale;
    std::string declination;
  } cases[] = {
      {false, 30, 1, 1, "10.00"}, {true, 30, 1, 1, "-20.00"},
      {true, -20, 1, 1, "30.00"}, {true, 30, 2, 2, "-20.00"},
      {true, 0, 1, 1, "10.00"},   {true, 0, -1, 1, "-10.00"},  // a grid mirrored east to west
  };
  for (const auto& c : cases) {
    // Here a defined transform is flagged with -1 and an undefined one with 0.
    d.point_transform.defined = c.defined ? -1 : 0;
    d.point_transform.rotation = c.rotation;
    d.point_transform.x_scale = c.x_scale;
    d.point_transform.y_scale = c.y_scale;
    const std::string angles = "65.00 " + c.declination;
    EXPECT_TRUE(write(two_by_two()).starts_with(angles + " 55000.00\r\n" + angles + " 1\r\n"))
        << c.rotation;
  }
  // The last case left x_scale at -1; with it back at 1, rotation 30 gives -20 again.
  d.point_transform.x_scale = 1;
  d.point_transform.rotation = 30;
  // The two header lines repeat inclination and declination, the first ending in the intensity and
  // the second in 1. The count line follows, then x, y, z, value and uncertainty in 14-character
  // fields.
  EXPECT_EQ(write(two_by_two()),
            "65.00 -20.00 55000.00\r\n"
            "65.00 -20.00 1\r\n"
            " 3\r\n"
            "       10.0000       20.0000       30.5000      100.0000        6.0000\r\n"
            "       30.0000       20.0000       31.0000             *        0.0000\r\n"
            "       30.0000       40.0000       32.0000      -12.3457        1.6173\r\n");
  EXPECT_EQ(nout, 3);
  EXPECT_TRUE(prompt.entries().empty());
}

TEST_F(ObservationFile, HeaderOnlyForMagneticData) {
  // UBC magnetic methods write the header and UBC gravity methods do not. Corvex writes it for a
  // first data type of -1, 1, 20 or 100, and not for 0 or 5.
  const struct {
    inversion_method method;
    int32_t first_type;
    bool header;
  } cases[] = {
      {inversion_method::ubc_magnetic_v3, 0, true}, {inversion_method::ubc_magnetic_v4, 0, true},
      {inversion_method::ubc_gravity_v2, 0, false}, {inversion_method::ubc_gravity_v3, 1, false},
      {inversion_method::ubc_gravity_v5, 0, false}, {inversion_method::corvex, -1, true},
      {inversion_method::corvex, 1, true},          {inversion_method::corvex, 20, true},
      {inversion_method::corvex, 100, true},        {inversion_method::corvex, 0, false},
      {inversion_method::corvex, 5, false},
  };
  for (const auto& each : cases) {
    d.inversion_method = each.method;
    d.obs_data_types[0] = each.first_type;
    EXPECT_EQ(writes_magnetic_header(d), each.header)
        << code_of(each.method) << " " << each.first_type;
  }
  d.inversion_method = inversion_method::ubc_gravity_v3;
  EXPECT_TRUE(write(two_by_two()).starts_with(" 3\r\n       10.0000"));
}

TEST_F(ObservationFile, ThreeTypesAndLabelModeGiveNineAndElevenFields) {
  d.inversion_method = inversion_method::corvex;
  // Each of the three values is followed by its own uncertainty: 4, 5 and 6 give 1.2, 1.25 and
  // 1.3.
  d.obs_data_types = {6, 7, 8, -1, -1, -1};
  d.line_column = 1;
  d.extra_value_column = 6;
  placed_observations data;
  data.reset(1, 1);
  data.line_names = {"L100"};
  data.cell(1, 1) = cell_datum{1, 1, 2, 3, {4, 5, 6}, 0, 1, 7.25f};
  data.cells_with_data = 1;
  const std::string plain = write(data, 3);
  // substr(4) drops the count line " 1\r\n". The nine fields are x, y, z and three
  // value-uncertainty pairs.
  EXPECT_EQ(plain.substr(4),
            "        1.0000        2.0000        3.0000        4.0000        1.2000        5.0000"
            "        1.2500        6.0000        1.3000\r\n");
  const std::string labelled = write(data, 3, labelled_observations);
  // Label mode adds the line name and the extra value 7.25, making 11 fields of 14 characters plus
  // the line end.
  EXPECT_EQ(labelled.substr(4).size(), 11u * 14 + 2);
  EXPECT_TRUE(labelled.ends_with("        1.3000          L100        7.2500\r\n"));
  // A label longer than a line usually is keeps its blank and the fields after it.
  data.line_names = {std::string(600, 'L')};
  const std::string long_label = write(data, 3, labelled_observations);
  // The last 30 characters are the label field, the extra field and the line end. A 600-character
  // label takes the place of its padded field after a single blank.
  EXPECT_EQ(long_label, labelled.substr(0, labelled.size() - 30) + " " + std::string(600, 'L') +
                            "        7.2500\r\n");
  // Never more than three pairs.
  EXPECT_EQ(write(data, 6).substr(4).size(), 9u * 14 + 2);
}

TEST_F(ObservationFile, AWideNumberKeepsABlankBeforeIt) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  placed_observations data;
  data.reset(1, 1);
  // 123456784.0000 fills all 14 characters, so one more blank goes before it. The uncertainty of
  // the value 1 is 0.05 + 1 = 1.05.
  data.cell(1, 1) = cell_datum{1, 123456784.0f, 1, 0, {1, 0, 0}, 0, 0, 0};
  data.cells_with_data = 1;
  EXPECT_EQ(write(data),
            " 1\r\n 123456784.0000        1.0000        0.0000        1.0000"
            "        1.0500\r\n");
}

// Five data in cell (1, 1) and one in (2, 1), in file order.
placed_observations listed() {
  placed_observations data;
  data.reset(2, 1);
  for (int i = 1; i <= 5; ++i) {
    // The (2, 1) datum goes in before the third one, so x runs 1, 2, 99, 3, 4, 5 in the list.
    if (i == 3) data.list.push_back(listed_datum{2, 1, 0, 99, 0, 0, {1, 0, 0}, 0});
    data.list.push_back(listed_datum{1, 1, 0, static_cast<double>(i), 0, 0, {1, 0, 0}, 0});
  }
  data.observed_data_count = 6;
  // The summary of (1, 1) holds x = 3, which is what the one-a-cell mode writes.
  data.cell(1, 1) = cell_datum{1, 3, 0, 0, {1, 0, 0}, 0, 0, 0};
  data.cell(2, 1) = cell_datum{1, 99, 0, 0, {1, 0, 0}, 0, 0, 0};
  data.cells_with_data = 2;
  return data;
}

std::vector<std::string> first_fields(const std::string& file) {
  std::vector<std::string> xs;
  // Skips the count line, then takes the first 14 characters, the x field, of each later line.
  // Every line ends in \r\n, so the last line's end plus 2 reaches the file size and stops the
  // loop.
  for (std::size_t at = file.find("\r\n") + 2; at < file.size(); at = file.find("\r\n", at) + 2)
    xs.push_back(file.substr(at, 14));
  return xs;
}

TEST_F(ObservationFile, SelectionModes) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  const auto data = listed();
  d.obs_data_per_cell = 2;
  // Two a cell writes the first two data of (1, 1) and the one of (2, 1), all in list order.
  EXPECT_EQ(first_fields(write(data)),
            (std::vector<std::string>{"        1.0000", "        2.0000", "       99.0000"}));
  d.obs_data_per_cell = 0;
  EXPECT_EQ(first_fields(write(data)).size(), 6u);
  EXPECT_EQ(nout, 6);
  d.obs_data_per_cell = 1;
  // One a cell writes the cell summaries, 3 and 99.
  EXPECT_EQ(first_fields(write(data)),
            (std::vector<std::string>{"        3.0000", "       99.0000"}));
  // The list is walked inside the window only.
  d.obs_data_per_cell = 0;
  EXPECT_EQ(first_fields(write(data, 1, 0, {2, 3, 1, 2})),
            (std::vector<std::string>{"       99.0000"}));
}

TEST_F(ObservationFile, AnEmptyWindowLeavesNoFile) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  // Window {1, 2, 2, 3} holds only the empty cell (1, 2), so no file is made and the count is 0.
  EXPECT_EQ(write(two_by_two(), 1, 0, {1, 2, 2, 3}), "");
  EXPECT_EQ(nout, 0);
}

TEST_F(ObservationFile, AFileThatCannotBeWrittenIsReported) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  EXPECT_EQ(write_inversion_data(d, 1, two_by_two(), 0, folder / "missing" / "data.obs", whole,
                                 nout, prompt, progress),
            -1);
  EXPECT_TRUE(
      prompt.last_text().starts_with("An error occurred while writing the inversion data file: "));
}

// Values just below a half of the fourth decimal in binary round as the number format's
// pattern and the topography file round them, from the cells and from the list alike.
TEST_F(ObservationFile, HalvesRoundAsThePatternRoundsThem) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  // A zero percent and a zero floor make each uncertainty 0.0000, leaving only the rounding to
  // check.
  d.error_percent = 0;
  d.error_floor = 0;
  placed_observations data;
  data.reset(1, 1);
  data.cell(1, 1) = cell_datum{1, 2.00025, 0.00015, 123.45675, {-2.00025, 0, 0}, 0, 0, 0};
  data.cells_with_data = 1;
  const std::string expected =
      " 1\r\n"
      "        2.0003        0.0002      123.4568       -2.0003        0.0000\r\n";
  EXPECT_EQ(write(data), expected);
  // Each value, as format_number prints it with the same pattern, must appear in the expected
  // line.
  for (const double v : {2.00025, 0.00015, 123.45675, -2.00025})
    EXPECT_NE(expected.find(format_number(v, "0.0000")), std::string::npos) << v;
  // The same datum sent through the list, with every datum written, gives the same text.
  data.list.push_back(listed_datum{1, 1, 0, 2.00025, 0.00015, 123.45675, {-2.00025, 0, 0}, 0});
  data.observed_data_count = 1;
  d.obs_data_per_cell = 0;
  EXPECT_EQ(write(data), expected);
}

}  // namespace
}  // namespace ostrel::kestrel

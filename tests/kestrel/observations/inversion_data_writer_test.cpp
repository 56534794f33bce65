// The observation file: magnetic field lines, the count line, 14-character fields, "*" for
// a value without data, one datum a cell or several from the list, and label mode.
#include "kestrel/observations/inversion_data_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/recording_progress.h"
#include "support/failure_text.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using test::read_file;
using test::ScratchFolder;

constexpr observation_window whole{1, 3, 1, 3};

// Two by two cells: three hold a datum, one of them without data.
placed_observations two_by_two() {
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
  RecordingProgress progress;
  inversion_definition d;
  int nout = -1;

  ObservationFile() {
    d.error_percent = 5;
    d.error_floor = 1;
    d.obs_data_per_cell = 1;
  }
  std::string write(const placed_observations& data, int types = 1, int imode = 0,
                    observation_window window = whole) {
    nout = write_inversion_data(d, types, data, imode, folder / "data.obs", window, progress);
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
    d.point_transform.defined = c.defined ? -1 : 0;
    d.point_transform.rotation = c.rotation;
    d.point_transform.x_scale = c.x_scale;
    d.point_transform.y_scale = c.y_scale;
    const std::string angles = "65.00 " + c.declination;
    EXPECT_TRUE(write(two_by_two()).starts_with(angles + " 55000.00\r\n" + angles + " 1\r\n"))
        << c.rotation;
  }
  d.point_transform.x_scale = 1;
  d.point_transform.rotation = 30;
  EXPECT_EQ(write(two_by_two()),
            "65.00 -20.00 55000.00\r\n"
            "65.00 -20.00 1\r\n"
            " 3\r\n"
            "       10.0000       20.0000       30.5000      100.0000        6.0000\r\n"
            "       30.0000       20.0000       31.0000             *        0.0000\r\n"
            "       30.0000       40.0000       32.0000      -12.3457        1.6173\r\n");
  EXPECT_EQ(nout, 3);
}

TEST_F(ObservationFile, HeaderOnlyForMagneticData) {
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
  d.obs_data_types = {6, 7, 8, -1, -1, -1};
  d.line_column = 1;
  d.extra_value_column = 6;
  placed_observations data;
  data.reset(1, 1);
  data.line_names = {"L100"};
  data.cell(1, 1) = cell_datum{1, 1, 2, 3, {4, 5, 6}, 0, 1, 7.25f};
  data.cells_with_data = 1;
  const std::string plain = write(data, 3);
  EXPECT_EQ(plain.substr(4),
            "        1.0000        2.0000        3.0000        4.0000        1.2000        5.0000"
            "        1.2500        6.0000        1.3000\r\n");
  const std::string labelled = write(data, 3, labelled_observations);
  EXPECT_EQ(labelled.substr(4).size(), 11u * 14 + 2);
  EXPECT_TRUE(labelled.ends_with("        1.3000          L100        7.2500\r\n"));
  // A label longer than a line usually is keeps its blank and the fields after it.
  data.line_names = {std::string(600, 'L')};
  const std::string long_label = write(data, 3, labelled_observations);
  EXPECT_EQ(long_label, labelled.substr(0, labelled.size() - 30) + " " + std::string(600, 'L') +
                            "        7.2500\r\n");
  // Never more than three pairs.
  EXPECT_EQ(write(data, 6).substr(4).size(), 9u * 14 + 2);
}

// The values of the data lines after the two field lines and the count line: the fields
// 4, 6 and 8 of 14 characters.
std::vector<std::vector<std::string>> values_of(const std::string& file) {
  std::vector<std::vector<std::string>> lines;
  std::size_t at = 0;
  for (int skip = 0; skip < 3; ++skip) at = file.find("\r\n", at) + 2;
  for (; at < file.size(); at = file.find("\r\n", at) + 2)
    lines.push_back({file.substr(at + 42, 14), file.substr(at + 70, 14), file.substr(at + 98, 14)});
  return lines;
}

double number_of(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc()) << text;
  return value;
}

// Cells (1, 1) and (2, 1), and the list of both, holding the readings given.
placed_observations two_readings(const std::array<double, 3>& first,
                                 const std::array<double, 3>& second) {
  placed_observations data;
  data.reset(2, 1);
  for (int i = 1; i <= 2; ++i) {
    const auto& v = i == 1 ? first : second;
    data.cell(i, 1) = cell_datum{1, 10.0 * i - 5, 5, 100, {v[0], v[1], v[2]}, 0, 0, 0};
    data.list.push_back(listed_datum{i, 1, 0, 10.0 * i - 5, 5, 100, {v[0], v[1], v[2]}, 0});
  }
  data.cells_with_data = 2;
  data.observed_data_count = 2;
  return data;
}

// Tx and Ty readings, given along the map's east and north, are written along the mesh's x
// and y, whose +y lies at map azimuth +rotation (mirrored when the x scale is negative): the
// expected components are worked out by hand. Tz stays as read. A reading whose partner has
// no value has no component in the mesh's axes. Cells (grid data, one a cell) and the list
// alike, in the whole mesh and in a tile's window, whatever the order of the data types.
TEST_F(ObservationFile, TxAndTyAreWrittenInTheMeshsAxes) {
  d.inversion_method = inversion_method::corvex;
  d.mag_inclination = 60;
  d.mag_intensity = 50000;
  constexpr double none = -1.0E32;
  const std::string tz = "       -7.0000", no_value = "             *";
  const struct {
    double rotation, x_scale;
    std::string tx, ty;
  } cases[] = {
      {0, 1, "        3.0000", "        4.0000"},
      {90, 1, "       -4.0000", "        3.0000"},
      {-90, 1, "        4.0000", "       -3.0000"},
      {180, 1, "       -3.0000", "       -4.0000"},
      // 3 cos 30 - 4 sin 30 and 3 sin 30 + 4 cos 30.
      {30, 1, "        0.5981", "        4.9641"},
      {0, -1, "       -3.0000", "        4.0000"},
      {90, -1, "        4.0000", "        3.0000"},  // mirrored, then turned
  };
  for (const auto& c : cases)
    for (const bool tz_first : {false, true})
      for (const int per_cell : {1, 0})
        for (const observation_window& window : {whole, observation_window{1, 2, 1, 2}}) {
          SCOPED_TRACE("rotation " + std::to_string(c.rotation) + ", x scale " +
                       std::to_string(c.x_scale) + (tz_first ? ", Tz Ty Tx" : ", Tx Ty Tz") +
                       (per_cell == 1 ? ", cells" : ", list") +
                       (window.mxend == 2 ? ", tile" : ""));
          d.point_transform.defined = -1;
          d.point_transform.rotation = c.rotation;
          d.point_transform.x_scale = c.x_scale;
          d.obs_data_per_cell = per_cell;
          d.obs_data_types = tz_first ? std::array<int32_t, 6>{22, 21, 20, -1, -1, -1}
                                      : std::array<int32_t, 6>{20, 21, 22, -1, -1, -1};
          const placed_observations data = tz_first ? two_readings({-7, 4, 3}, {-7, 4, none})
                                                    : two_readings({3, 4, -7}, {none, 4, -7});
          const auto lines = values_of(write(data, 3, plain_observations, window));
          ASSERT_EQ(lines.size(), window.mxend == 2 ? 1u : 2u);
          using fields = std::vector<std::string>;
          EXPECT_EQ(lines[0], (tz_first ? fields{tz, c.ty, c.tx} : fields{c.tx, c.ty, tz}));
          // Unturned, the readings stay as read.
          const std::string ty = c.rotation == 0 && c.x_scale == 1 ? c.ty : no_value;
          if (lines.size() > 1) {
            EXPECT_EQ(lines[1], (tz_first ? fields{tz, ty, no_value} : fields{no_value, ty, tz}));
          }
        }
}

// On a mirrored and stretched grid a reading along the field stays along the field the
// header gives, at its length; a reading without its partner on a turned mesh is refused,
// nothing written.
TEST_F(ObservationFile, TxAndTyFollowTheDeclinationAndGoOnlyTogether) {
  d.inversion_method = inversion_method::corvex;
  d.obs_data_types = {20, 21, 22, -1, -1, -1};
  d.mag_inclination = 60;
  d.mag_declination = 25;
  d.mag_intensity = 50000;
  d.point_transform.defined = -1;
  d.point_transform.rotation = 40;
  d.point_transform.x_scale = -0.5;
  d.point_transform.y_scale = 2;
  constexpr double radians = 3.14159265358979323846 / 180;
  const double horizontal = 100 * std::cos(60 * radians);
  placed_observations data;
  data.reset(1, 1);
  data.cell(1, 1) = cell_datum{1,
                               5,
                               5,
                               100,
                               {horizontal * std::sin(25 * radians),
                                horizontal * std::cos(25 * radians), -100 * std::sin(60 * radians)},
                               0,
                               0,
                               0};
  data.cells_with_data = 1;
  const std::string file = write(data, 3);
  const std::size_t blank = file.find(' ');
  const double declination = number_of(file.substr(blank, file.find(' ', blank + 1) - blank));
  const auto values = values_of(file);
  ASSERT_EQ(values.size(), 1u);
  const double tx = number_of(values[0][0]), ty = number_of(values[0][1]);
  EXPECT_NEAR(std::atan2(tx, ty) / radians, declination, 0.01) << file;
  EXPECT_NEAR(std::hypot(tx, ty), horizontal, 1e-4);

  d.obs_data_types = {21, 22, -1, -1, -1, -1};
  std::filesystem::remove(folder / "data.obs");
  EXPECT_EQ(test::thrown_text<OwnMessage>([&] {
              write_inversion_data(d, 2, data, plain_observations, folder / "data.obs", whole,
                                   progress);
            }),
            "An error occurred while writing the inversion data file: The Ty data type needs the "
            "Tx data type when the coordinate transform turns the mesh: a horizontal component is "
            "turned into the mesh's axes only with its partner");
  EXPECT_FALSE(std::filesystem::exists(folder / "data.obs"));
}

TEST_F(ObservationFile, AWideNumberKeepsABlankBeforeIt) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  placed_observations data;
  data.reset(1, 1);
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
    if (i == 3) data.list.push_back(listed_datum{2, 1, 0, 99, 0, 0, {1, 0, 0}, 0});
    data.list.push_back(listed_datum{1, 1, 0, static_cast<double>(i), 0, 0, {1, 0, 0}, 0});
  }
  data.observed_data_count = 6;
  data.cell(1, 1) = cell_datum{1, 3, 0, 0, {1, 0, 0}, 0, 0, 0};
  data.cell(2, 1) = cell_datum{1, 99, 0, 0, {1, 0, 0}, 0, 0, 0};
  data.cells_with_data = 2;
  return data;
}

std::vector<std::string> first_fields(const std::string& file) {
  std::vector<std::string> xs;
  for (std::size_t at = file.find("\r\n") + 2; at < file.size(); at = file.find("\r\n", at) + 2)
    xs.push_back(file.substr(at, 14));
  return xs;
}

TEST_F(ObservationFile, SelectionModes) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  const auto data = listed();
  d.obs_data_per_cell = 2;
  EXPECT_EQ(first_fields(write(data)),
            (std::vector<std::string>{"        1.0000", "        2.0000", "       99.0000"}));
  d.obs_data_per_cell = 0;
  EXPECT_EQ(first_fields(write(data)).size(), 6u);
  EXPECT_EQ(nout, 6);
  d.obs_data_per_cell = 1;
  EXPECT_EQ(first_fields(write(data)),
            (std::vector<std::string>{"        3.0000", "       99.0000"}));
  // The list is walked inside the window only.
  d.obs_data_per_cell = 0;
  EXPECT_EQ(first_fields(write(data, 1, 0, {2, 3, 1, 2})),
            (std::vector<std::string>{"       99.0000"}));
}

TEST_F(ObservationFile, AnEmptyWindowLeavesNoFile) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  EXPECT_EQ(write(two_by_two(), 1, 0, {1, 2, 2, 3}), "");
  EXPECT_EQ(nout, 0);
}

TEST_F(ObservationFile, AFileThatCannotBeWrittenIsReported) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
  const std::string message = test::thrown_text<OwnMessage>([&] {
    write_inversion_data(d, 1, two_by_two(), 0, folder / "missing" / "data.obs", whole, progress);
  });
  EXPECT_TRUE(message.starts_with("An error occurred while writing the inversion data file: "))
      << message;
}

// Values just below a half of the fourth decimal in binary round as the number format's
// pattern and the topography file round them, from the cells and from the list alike.
TEST_F(ObservationFile, HalvesRoundAsThePatternRoundsThem) {
  d.inversion_method = inversion_method::ubc_gravity_v3;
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
  for (const double v : {2.00025, 0.00015, 123.45675, -2.00025})
    EXPECT_NE(expected.find(format_number(v, "0.0000")), std::string::npos) << v;
  data.list.push_back(listed_datum{1, 1, 0, 2.00025, 0.00015, 123.45675, {-2.00025, 0, 0}, 0});
  data.observed_data_count = 1;
  d.obs_data_per_cell = 0;
  EXPECT_EQ(write(data), expected);
}

}  // namespace
}  // namespace ostrel::kestrel

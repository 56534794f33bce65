// A survey set up on a local grid turned against the map, created by kestrel_create and
// judged by physics computed here: the total-field anomaly of a small buried dipole,
// forward-modelled at the stations of the written "mag.obs" in the mesh's frame (with its
// header's field direction) and at the same stations on the map (with the map's field),
// must agree. The same dipole's three field components, read on the map, must be written
// as the field that the dipole gives in the mesh's frame (also on a mirrored grid). The
// transform's formula is written out here from its definition, to carry the stations, the
// topography and vectors between the frames; nothing of Kestrel's is used.
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

using point = std::array<double, 3>;  // x (east), y (north), elevation

// The fixture: stations 150 m up on an 11 x 11 grid of 30 m spacing over a dipole 90 m
// below the middle station, a field of inclination 65 and declination 15 on the map, and
// a planar topography; the local grid's origin lies at these map coordinates.
constexpr double map_east = 451000, map_north = 5500000;
constexpr double inclination = 65, declination = 15;
constexpr point dipole_on_map{map_east + 7, map_north - 11, 60};
constexpr double strength = 1.0e8;  // the dipole's moment times the field's constants
// A station on a cell's edge is moved into the cell by a hundredth of a cell (20 m).
constexpr double edge_shift = 0.2;

double ground(double east, double north) {
  return 100 + 0.05 * (east - map_east) - 0.03 * (north - map_north);
}

// The total-field anomaly at `station` of a point dipole at `dipole` magnetised along the
// field, whose inclination (positive down) and declination (clockwise from the +y axis) are
// in degrees: the dipole's field, (3 (m.r) r / r^5 - m / r^3) with m the unit moment along
// the field, projected on the field's direction.
double dipole_anomaly(const point& station, const point& dipole, double inclination_degrees,
                      double declination_degrees) {
  constexpr double radians = std::numbers::pi / 180;
  const double i = inclination_degrees * radians, d = declination_degrees * radians;
  const point field{std::cos(i) * std::sin(d), std::cos(i) * std::cos(d), -std::sin(i)};
  const point r{station[0] - dipole[0], station[1] - dipole[1], station[2] - dipole[2]};
  const double distance = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double along = field[0] * r[0] + field[1] * r[1] + field[2] * r[2];
  return strength * (3 * along * along / std::pow(distance, 5) - 1 / std::pow(distance, 3));
}

double number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc()) << "not a number: '" << text << "'";
  return value;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  const std::string text = without_cr(read_file(file));
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

std::vector<double> numbers_of(const std::string& line) {
  std::vector<double> values;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = line.find_first_not_of(" ,", at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(line.find_first_of(" ,", start), line.size());
    values.push_back(number(std::string_view(line).substr(start, end - start)));
    at = end;
  }
  return values;
}

// The stations as read from the station file: map position and reading.
struct station {
  point at;
  double reading;
};

std::vector<station> read_stations(const fs::path& file) {
  std::vector<station> stations;
  const auto lines = lines_of(file);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const auto v = numbers_of(lines[k]);
    if (v.size() == 4) stations.push_back({{v[0], v[1], v[2]}, v[3]});
  }
  return stations;
}

// "mag.obs": the field line, the anomaly line, the count and the data in 14-character
// fields (x, y, elevation, value, error).
struct observations {
  double inclination = 0, declination = 0;
  std::vector<station> data;
};

observations read_observations(const fs::path& file) {
  observations o;
  const auto lines = lines_of(file);
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return o;
  const auto field = numbers_of(lines[0]);
  EXPECT_EQ(numbers_of(lines[1]), (std::vector<double>{field[0], field[1], 1}));
  o.inclination = field[0];
  o.declination = field[1];
  const auto count = static_cast<std::size_t>(number(lines[2]));
  for (std::size_t k = 3; k < 3 + count && k < lines.size(); ++k) {
    const std::string& line = lines[k];
    EXPECT_EQ(line.size(), 5 * 14u) << line;
    double field_value[4];
    for (int f = 0; f < 4; ++f) field_value[f] = number(line.substr(14 * f, 14));
    o.data.push_back({{field_value[0], field_value[1], field_value[2]}, field_value[3]});
  }
  return o;
}

// The transform's formula: a mesh point (x, y) lies on the map at
// (X cos r + y sin r + east origin, -X sin r + y cos r + north origin) with X = x times the x
// scale (1, or -1 for a grid mirrored east to west), and back.
point on_the_map(const point& p, double rotation, double x_scale = 1) {
  const double r = rotation * std::numbers::pi / 180;
  const double X = p[0] * x_scale;
  return {X * std::cos(r) + p[1] * std::sin(r) + map_east,
          -X * std::sin(r) + p[1] * std::cos(r) + map_north, p[2]};
}
point in_the_mesh(const point& p, double rotation, double x_scale = 1) {
  const double r = rotation * std::numbers::pi / 180;
  const double east = p[0] - map_east, north = p[1] - map_north;
  return {(east * std::cos(r) - north * std::sin(r)) / x_scale,
          east * std::sin(r) + north * std::cos(r), p[2]};
}

class RotatedSurvey : public ::testing::TestWithParam<double> {};

TEST_P(RotatedSurvey, FieldAndDataAgreeWithAForwardModelOnTheMap) {
  const double rotation = GetParam();
  ScratchFolder scratch;
  fs::copy(data_path("kestrel/rotated_survey"), scratch.path());
  std::string definition = read_file(scratch / "survey.inp");
  const std::string turned = "[Coordinate transform]\r\n 30 ";
  ASSERT_NE(definition.find(turned), std::string::npos);
  definition.replace(definition.find(turned), turned.size(),
                     "[Coordinate transform]\r\n " + std::to_string(rotation) + " ");
  write_file(scratch / "survey.inp", definition);
  const auto run =
      run_program(program_path("kestrel_create"),
                  {(scratch / "survey.inp").string(), "runs", "inv"}, {}, scratch.path());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

  const std::vector<station> stations = read_stations(scratch / "stations.csv");
  const observations written = read_observations(scratch / "runs" / "inv" / "mag.obs");
  ASSERT_EQ(stations.size(), 121u);
  // Every datum of a cell is written, in the file's order.
  ASSERT_EQ(written.data.size(), stations.size());
  EXPECT_EQ(written.inclination, inclination);

  // The station file holds the dipole's anomaly on the map, and "mag.obs" its readings at
  // the stations in the mesh's frame.
  double peak = 0;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const double model = dipole_anomaly(stations[k].at, dipole_on_map, inclination, declination);
    EXPECT_NEAR(stations[k].reading, model, 1e-5);
    peak = std::max(peak, std::abs(model));
    const station& s = written.data[k];
    const point expected = in_the_mesh(stations[k].at, rotation);
    EXPECT_NEAR(s.at[0], expected[0], edge_shift + 1e-4) << "station " << k;
    EXPECT_NEAR(s.at[1], expected[1], edge_shift + 1e-4) << "station " << k;
    EXPECT_EQ(s.at[2], expected[2]);
    EXPECT_NEAR(s.reading, stations[k].reading, 0.51e-4);  // written to 4 decimals
  }
  ASSERT_GT(peak, 200);

  // The anomaly at the written stations: in the mesh's frame with the field written, on the
  // map with the map's field.
  const point dipole_in_mesh = in_the_mesh(dipole_on_map, rotation);
  double worst = 0;
  for (const station& s : written.data) {
    const double in_mesh =
        dipole_anomaly(s.at, dipole_in_mesh, written.inclination, written.declination);
    const double on_map =
        dipole_anomaly(on_the_map(s.at, rotation), dipole_on_map, inclination, declination);
    worst = std::max(worst, std::abs(in_mesh - on_map));
  }
  EXPECT_LE(worst, 1e-3 * peak) << "declination written " << written.declination;

  // The topography lies where the map's is.
  const auto topography = lines_of(scratch / "runs" / "inv" / "topo.dat");
  ASSERT_GT(topography.size(), 100u);
  for (std::size_t k = 1; k < topography.size(); ++k) {
    const auto v = numbers_of(topography[k]);
    if (v.size() < 3) continue;
    const point map = on_the_map({v[0], v[1], v[2]}, rotation);
    ASSERT_NEAR(v[2], ground(map[0], map[1]), 1e-3) << topography[k];
  }
}

// The field of a dipole at `dipole` magnetised along the field of the given inclination
// and declination (as in dipole_anomaly): its three components along x, y and up.
point dipole_field(const point& station, const point& dipole, double inclination_degrees,
                   double declination_degrees) {
  constexpr double radians = std::numbers::pi / 180;
  const double i = inclination_degrees * radians, d = declination_degrees * radians;
  const point m{std::cos(i) * std::sin(d), std::cos(i) * std::cos(d), -std::sin(i)};
  const point r{station[0] - dipole[0], station[1] - dipole[1], station[2] - dipole[2]};
  const double distance = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double along = m[0] * r[0] + m[1] * r[1] + m[2] * r[2];
  point b;
  for (int k = 0; k < 3; ++k)
    b[k] = strength * (3 * along * r[k] / std::pow(distance, 5) - m[k] / std::pow(distance, 3));
  return b;
}

std::string text_of(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// Sets the line of a definition that starts with `key` to `line`.
void set_line(std::string& definition, const std::string& key, const std::string& line) {
  const std::size_t at = definition.find("\r\n" + key);
  ASSERT_NE(at, std::string::npos) << key;
  definition.replace(at + 2, definition.find("\r\n", at + 2) - at - 2, line);
}

// A Corvex survey of the three components of the dipole's field, read along the map's east,
// north and up, set up on a local grid turned (and mirrored) against the map.
struct turned_grid {
  double rotation, x_scale;
};

class ThreeComponentSurvey : public ::testing::TestWithParam<turned_grid> {
 protected:
  // Writes the definition, with the data types given, and "components.csv" (x, y, elevation,
  // Tx, Ty, Tz, line) into the scratch folder; keeps the map's field at each station.
  void prepare(const std::string& types) {
    fs::copy(data_path("kestrel/rotated_survey"), scratch.path());
    std::string definition = read_file(scratch / "survey.inp");
    set_line(definition, "Inversion method:", "Inversion method: 4");
    set_line(definition, "Obs data types", "Obs data types  : " + types);
    set_line(definition, "Obs data file", "Obs data file  : components.csv");
    set_line(definition, "Obs data definitions", "Obs data definitions: 2 1 1 7 1 2 3 4 5 0 6");
    const std::string block = " 30  0  0 \r\n 0  1  451000  0  0 \r\n";
    const std::size_t at = definition.find("[Coordinate transform]\r\n" + block);
    ASSERT_NE(at, std::string::npos);
    definition.replace(at + 24, block.size(),
                       " " + text_of(GetParam().rotation) + "  0  0 \r\n 0  " +
                           text_of(GetParam().x_scale) + "  451000  0  0 \r\n");
    write_file(scratch / "survey.inp", definition);
    std::string csv = "x,y,elev,tx,ty,tz,line\r\n";
    stations.clear();
    fields.clear();
    for (const station& s : read_stations(scratch / "stations.csv")) {
      const point b = dipole_field(s.at, dipole_on_map, inclination, declination);
      stations.push_back(s.at);
      fields.push_back(b);
      csv += text_of(s.at[0]) + "," + text_of(s.at[1]) + "," + text_of(s.at[2]) + "," +
             text_of(b[0]) + "," + text_of(b[1]) + "," + text_of(b[2]) + ",L" +
             std::to_string(static_cast<int>(s.at[1])) + "\r\n";
    }
    write_file(scratch / "components.csv", csv);
  }

  ProgramResult create() {
    return run_program(program_path("kestrel_create"),
                       {(scratch / "survey.inp").string(), "runs", "inv"}, {}, scratch.path());
  }

  ScratchFolder scratch;
  std::vector<point> stations, fields;  // on the map: each station of the file, its field
};

// The three-component lines of an observation file: position and the three values (the
// fields 1 to 3, 4, 6 and 8 of 14 characters).
struct component_line {
  point at, value;
};

std::vector<component_line> read_components(const fs::path& file, double& declination) {
  std::vector<component_line> data;
  const auto lines = lines_of(file);
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return data;
  declination = numbers_of(lines[0])[1];
  for (std::size_t k = 3; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.size() < 9 * 14) continue;
    const auto field = [&](int f) { return number(line.substr(14 * f, 14)); };
    data.push_back({{field(0), field(1), field(2)}, {field(3), field(5), field(7)}});
  }
  return data;
}

// The components written are the map's field turned by this test's own formula of the
// transform, Tz as read; and they are the field that the dipole, placed in the mesh's frame
// and magnetised along the header's field, gives at the written stations. "mag.obs" and its
// ".ref" companion (with the line labels) alike.
TEST_P(ThreeComponentSurvey, ComponentsAreWrittenInTheMeshsAxes) {
  const auto [rotation, x_scale] = GetParam();
  prepare("20 21 22 -1 -1 -1");
  const auto run = create();
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  ASSERT_EQ(fields.size(), 121u);
  const point dipole_in_mesh = in_the_mesh(dipole_on_map, rotation, x_scale);
  for (const char* name : {"mag.obs", "mag.ref"}) {
    SCOPED_TRACE(name);
    double written_declination = 0;
    const auto written = read_components(scratch / "runs" / "inv" / name, written_declination);
    ASSERT_EQ(written.size(), fields.size());
    double peak = 0, worst = 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const point& b = fields[k];
      // A vector goes as the difference of two points does.
      const point tip = in_the_mesh({map_east + b[0], map_north + b[1], 0}, rotation, x_scale);
      const component_line& w = written[k];
      EXPECT_NEAR(w.value[0], tip[0], 1e-4) << "station " << k;
      EXPECT_NEAR(w.value[1], tip[1], 1e-4) << "station " << k;
      EXPECT_NEAR(w.value[2], b[2], 0.51e-4) << "station " << k;
      // The station in the mesh's frame (written up to a shift off a cell's edge).
      const point at = in_the_mesh(stations[k], rotation, x_scale);
      EXPECT_NEAR(w.at[0], at[0], edge_shift + 1e-4) << "station " << k;
      EXPECT_NEAR(w.at[1], at[1], edge_shift + 1e-4) << "station " << k;
      const point model = dipole_field(at, dipole_in_mesh, inclination, written_declination);
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(model[c] - w.value[c]));
        peak = std::max(peak, std::abs(model[c]));
      }
    }
    ASSERT_GT(peak, 100);
    EXPECT_LE(worst, 1e-3) << "declination written " << written_declination;
  }
}

// Tx without Ty on a turned grid is refused by the checks, before any file is written.
TEST_P(ThreeComponentSurvey, ALoneHorizontalComponentIsRefusedOnATurnedGrid) {
  prepare("20 22 -1 -1 -1 -1");
  const auto run = create();
  const bool turned = GetParam().rotation != 0 || GetParam().x_scale != 1;
  if (!turned) {
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return;
  }
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE((run.out + run.err)
                .find("The Tx data type needs the Ty data type when the coordinate transform "
                      "turns the mesh: a horizontal component is turned into the mesh's axes "
                      "only with its partner"),
            std::string::npos)
      << run.out << run.err;
  EXPECT_FALSE(fs::exists(scratch / "runs" / "inv"));
}

// A data type listed twice is refused by the checks on every grid, turned or not, naming
// it, before any file is written.
TEST_P(ThreeComponentSurvey, ADataTypeListedTwiceIsRefusedOnEveryGrid) {
  prepare("20 21 21 -1 -1 -1");
  for (const auto& [types, named] :
       {std::pair{"20 21 21 -1 -1 -1", "Ty"}, std::pair{"20 20 21 -1 -1 -1", "Tx"},
        std::pair{"22 20 21 22 -1 -1", "Tz"}}) {
    SCOPED_TRACE(types);
    std::string definition = read_file(scratch / "survey.inp");
    set_line(definition, "Obs data types", std::string("Obs data types  : ") + types);
    write_file(scratch / "survey.inp", definition);
    const auto run = create();
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE((run.out + run.err)
                  .find("The " + std::string(named) +
                        " data type is listed twice: each data type is listed once, with its "
                        "own column of readings and its own sensitivity matrix"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ((run.out + run.err).find("Output complete"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch / "runs" / "inv"));
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, ThreeComponentSurvey,
                         ::testing::Values(turned_grid{0, 1}, turned_grid{30, 1},
                                           turned_grid{-20, 1}, turned_grid{0, -1},
                                           turned_grid{30, -1}),
                         [](const auto& info) {
                           const turned_grid g = info.param;
                           return (g.rotation == 0  ? std::string("None")
                                   : g.rotation > 0 ? "East" + std::to_string(int(g.rotation))
                                                    : "West" + std::to_string(int(-g.rotation))) +
                                  (g.x_scale < 0 ? "Mirrored" : "");
                         });

INSTANTIATE_TEST_SUITE_P(Rotations, RotatedSurvey, ::testing::Values(0.0, 30.0, -20.0),
                         [](const auto& info) {
                           return info.param == 0  ? std::string("None")
                                  : info.param > 0 ? "East" + std::to_string(int(info.param))
                                                   : "West" + std::to_string(int(-info.param));
                         });

}  // namespace
}  // namespace ostrel::test

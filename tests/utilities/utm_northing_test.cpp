// The console programs on a mesh at a UTM northing of 8,500,000 with cells of 12.5 m, where
// a 32-bit real steps by a metre: ranges, tile origins, stations and nulled cells follow the
// mesh file's nodes, computed here in double from the origin and the widths.
#include <charconv>
#include <set>
#include <sstream>

#include "inversion_fixture.h"

using namespace ostrel::test;

namespace {

constexpr int kNX = 4, kNY = 90, kNZ = 2;
constexpr double kX0 = 500000, kY0 = 8500000, kTop = 300;
constexpr double kWidth = 12.5, kThickness = 10;
constexpr double kStationStep = 2.5;  // every fifth station stands on a node
constexpr double kStationX = 500025;
constexpr int kStations = kNY * 5 + 1;

double x_node(int i) { return kX0 + (i - 1) * kWidth; }
double y_node(int j) { return kY0 + (j - 1) * kWidth; }
double z_node(int k) { return kTop - (k - 1) * kThickness; }
double station_y(int s) { return kY0 + s * kStationStep; }

// A real as a free-format write shows it: the shortest digits, with a decimal point.
std::string free_text(double value) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string range_line(const char* axis, double first, double last) {
  return std::string("  ") + axis + " mesh range : " + free_text(first) + " " + free_text(last) +
         "\n";
}

// The fixture's inversion with its mesh, model, stations and topography moved to the
// northing: the model's cells numbered j * 1000 + i * 10 + k so a moved cell shows.
class UtmInversion : public InversionFixture {
 public:
  explicit UtmInversion(const std::string& folder = ".") {
    std::filesystem::create_directories(*this / folder);
    write_file(*this / folder / "mesh",
               std::to_string(kNX) + " " + std::to_string(kNY) + " " + std::to_string(kNZ) +
                   "\n500000.0 8500000.0 300.0\n4*12.5\n90*12.5\n2*10.0\n");
    std::string model;
    for (int j = 1; j <= kNY; ++j)
      for (int i = 1; i <= kNX; ++i)
        for (int k = 1; k <= kNZ; ++k) model += std::to_string(cell_value(i, j, k)) + ".0\n";
    write_file(*this / folder / "model.sus", model);
    std::string data = "65.0 10.0 55000.0\n65.0 10.0 1\n" + std::to_string(kStations) + "\n";
    std::string topo = std::to_string(kStations) + "\n";
    for (int s = 0; s < kStations; ++s) {
      data += free_text(kStationX) + " " + free_text(station_y(s)) + " 310.0 1.0 1.0\n";
      topo += free_text(kStationX) + " " + free_text(station_y(s)) + " 300.0\n";
    }
    write_file(*this / folder / "mag.obs", data);
    write_file(*this / folder / "topo.dat", topo);
    snapshot();
  }
  static int cell_value(int i, int j, int k) { return j * 1000 + i * 10 + k; }
};

std::vector<double> numbers_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> values;
  for (double value; in >> value;) values.push_back(value);
  return values;
}

// The y of the stations of a data file (two header lines, a count, x y z value error).
std::vector<double> station_ys(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::getline(in, line);
  std::vector<double> ys;
  while (std::getline(in, line)) ys.push_back(numbers_of(line).at(1));
  return ys;
}

// The stations whose y lies between the nodes `south` and `north`, edges as asked.
std::vector<double> stations_between(double south, double north, bool with_edges) {
  std::vector<double> ys;
  for (int s = 0; s < kStations; ++s) {
    const double y = station_y(s);
    if (with_edges ? (south <= y && y <= north) : (south < y && y < north)) ys.push_back(y);
  }
  return ys;
}

}  // namespace

// The whole mesh and the cell box of rows 61 to 90, as Sparrow, Petrel and Linnet print
// them: the box's south edge stood 30 m off the node, the north edge 45 m.
TEST(UtmNorthing, PrintedRangesFollowTheMeshFilesNodes) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
  } cases[] = {
      {"sparrow", {"mesh", "model.sus", "out.sus", "1", "4", "61", "90", "1", "2"}},
      {"petrel",
       {"mesh", "model.sus", "mag.obs", "topo.dat", "tile", "1", "4", "61", "90", "1", "2"}},
      {"linnet",
       {"mesh", "model.sus", "out.sus", "500000", "500050", "8500750", "8501125", "280", "300"}},
  };
  const std::string whole = range_line("x", x_node(1), x_node(kNX + 1)) +
                            range_line("y", y_node(1), y_node(kNY + 1)) +
                            range_line("z", z_node(1), z_node(kNZ + 1));
  const std::string box = range_line("x", x_node(1), x_node(kNX + 1)) +
                          range_line("y", y_node(61), y_node(kNY + 1)) +
                          range_line("z", z_node(1), z_node(kNZ + 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    UtmInversion inversion;
    const auto result = inversion.run(c.program, c.arguments);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(whole), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(box), std::string::npos) << result.out;
  }
}

// Petrel's tile mesh starts on the box's first nodes and carries exactly the stations and
// topography points between the box's nodes, edges included.
TEST(UtmNorthing, PetrelsTileStandsOnTheCellsItCarries) {
  UtmInversion inversion;
  const auto result = inversion.run("petrel", {"mesh", "model.sus", "mag.obs", "topo.dat", "tile",
                                               "2", "3", "61", "90", "1", "2"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;

  const std::vector<double> mesh = numbers_of(inversion.file("tile/mesh"));
  ASSERT_GE(mesh.size(), 6u);
  EXPECT_EQ(mesh[0], 2);
  EXPECT_EQ(mesh[1], 30);
  EXPECT_EQ(mesh[2], 2);
  EXPECT_NEAR(mesh[3], x_node(2), 0.01);
  EXPECT_NEAR(mesh[4], y_node(61), 0.01);
  EXPECT_NEAR(mesh[5], z_node(1), 0.01);

  const std::vector<double> inside = stations_between(y_node(61), y_node(91), true);
  EXPECT_EQ(station_ys(inversion.file("tile/mag.obs")), inside);
  // The model's first and last cells are those of the box.
  const std::vector<double> model = numbers_of(inversion.file("tile/model.sus"));
  ASSERT_EQ(model.size(), 2u * 30 * 2);
  EXPECT_EQ(model.front(), UtmInversion::cell_value(2, 61, 1));
  EXPECT_EQ(model.back(), UtmInversion::cell_value(3, 90, 2));
}

// Linnet nulls every cell that reaches into its box, whether the limits lie on nodes or,
// as the setup program's tile batch files give them, on the centres of the window's edge
// cells with two decimals.
TEST(UtmNorthing, LinnetNullsTheCellsOfItsBox) {
  const auto centre = [](int j) { return (y_node(j) + y_node(j + 1)) / 2; };
  const auto two_decimals = [](double value) {
    std::ostringstream text;
    text.precision(2);
    text << std::fixed << value;
    return text.str();
  };
  const struct {
    const char* limits;
    std::string south, north;
    int first_row, last_row;
  } cases[] = {
      {"cell centres", two_decimals(centre(61)), two_decimals(centre(80)), 61, 80},
      {"nodes", free_text(y_node(31)), free_text(y_node(86)), 31, 85},
      {"inside one cell", free_text(y_node(70) + 1), free_text(y_node(70) + 2), 70, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limits);
    UtmInversion inversion;
    const auto result =
        inversion.run("linnet", {"mesh", "model.sus", "out.sus", "500006.25", "500043.75", c.south,
                                 c.north, "285.000", "300.000"});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("  region to be nulled: \n\n" +
                              range_line("x", x_node(1), x_node(kNX + 1)) +
                              range_line("y", y_node(c.first_row), y_node(c.last_row + 1))),
              std::string::npos)
        << result.out;
    const std::vector<double> model = numbers_of(inversion.file("out.sus"));
    ASSERT_EQ(model.size(), static_cast<std::size_t>(kNX * kNY * kNZ));
    std::set<int> nulled, expected_rows;
    std::size_t cell = 0;
    for (int j = 1; j <= kNY; ++j)
      for (int i = 1; i <= kNX; ++i)
        for (int k = 1; k <= kNZ; ++k, ++cell) {
          if (model[cell] == -1.0)
            nulled.insert(j);
          else
            EXPECT_EQ(model[cell], UtmInversion::cell_value(i, j, k)) << i << " " << j << " " << k;
        }
    for (int j = c.first_row; j <= c.last_row; ++j) expected_rows.insert(j);
    EXPECT_EQ(nulled, expected_rows);
  }
}

// Dunlin's window holds the whole cells between its limits, its mesh starts on the window's
// nodes, and it keeps the stations strictly inside.
TEST(UtmNorthing, DunlinCutsTheWindowOnTheNodes) {
  UtmInversion inversion("inv");
  for (const char* name : {"magsen3d.inp", "maginv3d.inp"})
    std::filesystem::rename(inversion / name, inversion / "inv" / name);
  write_file(inversion / "subset.inp",
             "inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n500000 500050\n8500750 8501000\ncut\n");
  const auto result = inversion.run("dunlin", {"subset.inp"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("  total limits of extracted mesh\n" +
                            range_line("x", x_node(1), x_node(kNX + 1)) +
                            range_line("y", y_node(61), y_node(81))),
            std::string::npos)
      << result.out;

  const std::vector<double> mesh = numbers_of(inversion.file("cut/mesh"));
  ASSERT_GE(mesh.size(), 6u);
  EXPECT_EQ(mesh[1], 20);
  EXPECT_NEAR(mesh[3], x_node(1), 0.01);
  EXPECT_NEAR(mesh[4], y_node(61), 0.01);
  EXPECT_EQ(station_ys(inversion.file("cut/mag.obs")),
            stations_between(y_node(61), y_node(81), false));
  const std::vector<double> model = numbers_of(inversion.file("cut/model.sus"));
  ASSERT_EQ(model.size(), static_cast<std::size_t>(kNX * 20 * kNZ));
  EXPECT_EQ(model.front(), UtmInversion::cell_value(1, 61, 1));
  EXPECT_EQ(model.back(), UtmInversion::cell_value(kNX, 80, kNZ));
}

// Numbers no mesh, model or data file can hold (widths, values and errors that are not
// finite, widths of 0 or below, a negative count, a token of a megabyte): each utility
// refuses them with the file, the line and the reason before it writes anything.
#include <string>
#include <vector>

#include "inversion_fixture.h"

using namespace ostrel::test;

namespace {

const std::vector<std::string> kSparrow{"mesh", "model.sus", "out.sus", "4", "5",
                                        "1",    "2",         "1",       "2"};
const std::vector<std::string> kLinnet{"mesh", "model.sus", "out.sus", "1160", "1210",
                                       "2045", "2070",      "480",     "495"};
const std::vector<std::string> kPetrel{"mesh", "model.sus", "mag.obs", "topo.dat", "t1", "2",
                                       "4",    "2",         "3",       "1",        "2"};
const std::vector<std::string> kDunlin{"subset.inp"};

// The fixture with a copy of its files in "inv" and Dunlin's parameter file reading them.
class Inversion : public InversionFixture {
 public:
  Inversion() {
    std::filesystem::create_directory(*this / "inv");
    for (const char* name : kFixtureFiles)
      std::filesystem::copy_file(*this / name, *this / "inv" / name);
    write_file(*this / "subset.inp",
               "inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000,2120\ncut\n");
  }
  // Replaces the first `from` in both copies of the file by `to`.
  void edit(const std::string& name, const std::string& from, const std::string& to) {
    for (const std::string& copy : {name, "inv/" + name}) {
      std::string text = file(copy);
      const auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from << " in " << copy;
      write_file(*this / copy, text.replace(at, from.size(), to));
    }
  }
};

// A number put in place of another in one file, and what the program says of it.
struct Refusal {
  const char* program;
  const std::vector<std::string>& arguments;
  const char* file;
  std::string from, to;
  std::string message;  // on standard error, behind one blank
};

// Each program ends with 1 and its message, and leaves the folder as it was.
void expect_refused(const std::vector<Refusal>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.file + " " + c.to.substr(0, 20));
    Inversion inversion;
    inversion.edit(c.file, c.from, c.to);
    inversion.snapshot();
    const ProgramResult result = inversion.run(c.program, c.arguments);
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(result.err, " " + c.message + "\n");
    inversion.expect_unchanged();
  }
}

TEST(RefusedNumbers, MeshesModelsAndDataThatNoInversionHoldsAreRefusedBeforeWriting) {
  const std::string long_token(1 << 20, '7');
  expect_refused({
      {"linnet", kLinnet, "mesh", "100.0 50.0", "100.0 inf",
       "cannot read the mesh file 'mesh', line 3: 'inf' is not a finite number"},
      {"sparrow", kSparrow, "mesh", "50.0 100.0", "nan 100.0",
       "cannot read the mesh file 'mesh', line 4: 'nan' is not a finite number"},
      {"petrel", kPetrel, "mesh", "40.0 2*20.0", "40.0 2*-Infinity",
       "cannot read the mesh file 'mesh', line 5: '-Infinity' is not a finite number"},
      {"dunlin", kDunlin, "mesh", "1000.0 2000.0", "1000.0 1e39",
       "cannot read the mesh file 'inv\\mesh', line 2: '1e39' is too large for a 32-bit real"},
      {"linnet", kLinnet, "model.sus", "0.0123", "NaN",
       "cannot read the model file 'model.sus', line 5: 'NaN' is not a finite number"},
      {"sparrow", kSparrow, "model.sus", "2*0.5", "2*inf",
       "cannot read the model file 'model.sus', line 7: 'inf' is not a finite number"},
      {"petrel", kPetrel, "model.sus", "0.25, 0.75", "0.25, 3.5e38",
       "cannot read the model file 'model.sus', line 11: '3.5e38' is too large for a 32-bit "
       "real"},
      {"sparrow", kSparrow, "model.sus", "0.0123", long_token + "x",
       "cannot read the model file 'model.sus', line 5: '" + long_token.substr(0, 40) +
           "...' is not a real number"},
      // A model of another mesh: more values than the mesh has cells.
      {"sparrow", kSparrow, "model.sus", "2.46000E-01\r\n", "2.46000E-01\r\n 0.5\r\n 0.5\r\n",
       "cannot read the model file 'model.sus', line 47: the file holds more values than the 48 "
       "it is read for: it is a model of another mesh"},
      {"linnet", kLinnet, "model.sus", "2.46000E-01\r\n", "2.46000E-01 0.5\r\n0.5\r\n",
       "cannot read the model file 'model.sus', line 47: the file holds more values than the 48 "
       "it is read for: it is a model of another mesh"},
      // Or fewer.
      {"sparrow", kSparrow, "model.sus", " 1.46000E-01\r\n 2.46000E-01\r\n", " 1.46000E-01\r\n",
       "cannot read the model file 'model.sus', line 45: the file ends after 47 of the 48 values "
       "it is read for: it is a model of another mesh"},
      {"petrel", kPetrel, "model.sus", " 1.46000E-01\r\n 2.46000E-01\r\n", "",
       "cannot read the model file 'model.sus', line 44: the file ends after 46 of the 48 values "
       "it is read for: it is a model of another mesh"},
      {"petrel", kPetrel, "mag.obs", "-3.25 1.5", "-3.25 nan",
       "cannot read 'mag.obs', line 5: 'nan' is not a finite number"},
      // Held in 64 bits, a datum is still read by the inversions as a 32-bit real.
      {"dunlin", kDunlin, "mag.obs", "-3.25 1.5", "-3.25 1e39",
       "cannot read 'inv\\mag.obs', line 5: '1e39' is too large for a 32-bit real"},
      {"dunlin", kDunlin, "mag.obs", " 6\n", " -5\n",
       "cannot read 'inv\\mag.obs', line 3: the count must be at least 0, not -5"},
      {"petrel", kPetrel, "topo.dat", "1120.0 2050.0 501.0", "1120.0 2050.0 inf",
       "cannot read 'topo.dat', line 3: 'inf' is not a finite number"},
      {"dunlin", kDunlin, "topo.dat", "5\n", "-1\n",
       "cannot read 'inv\\topo.dat', line 1: the count must be at least 0, not -1"},
  });
}

// A cell width of 0 or below, a negative count and a count beyond 32 bits: each utility
// stops with the file, the line the number stands on and the reason, and writes nothing.
TEST(RefusedNumbers, WidthsAtOrBelowZeroAndCountsNoMeshHoldsAreRefusedAtTheirLine) {
  expect_refused({
      {"sparrow", kSparrow, "mesh", "100.0 50.0", "100.0 0",
       "cannot read the mesh file 'mesh', line 3: the x cell widths must be above 0, not 0"},
      {"sparrow", kSparrow, "mesh", "10.0 20.0", "10.0 -50",
       "cannot read the mesh file 'mesh', line 6: the z cell widths must be above 0, not -50"},
      {"linnet", kLinnet, "mesh", "50.0 100.0", "-50.0 100.0",
       "cannot read the mesh file 'mesh', line 4: the x cell widths must be above 0, not -50"},
      {"linnet", kLinnet, "mesh", "40.0 2*20.0", "40.0 2*0.0",
       "cannot read the mesh file 'mesh', line 5: the y cell widths must be above 0, not 0"},
      {"petrel", kPetrel, "mesh", "40.0 2*20.0", "-50 2*20.0",
       "cannot read the mesh file 'mesh', line 5: the y cell widths must be above 0, not -50"},
      {"petrel", kPetrel, "mesh", "10.0 20.0", "0.0 20.0",
       "cannot read the mesh file 'mesh', line 6: the z cell widths must be above 0, not 0"},
      {"dunlin", kDunlin, "mesh", "2*25.0", "2*0",
       "cannot read the mesh file 'inv\\mesh', line 3: the x cell widths must be above 0, not 0"},
      {"dunlin", kDunlin, "mesh", "10.0 20.0", "10.0 -50.0",
       "cannot read the mesh file 'inv\\mesh', line 6: the z cell widths must be above 0, not "
       "-50"},
      {"sparrow", kSparrow, "mesh", "6 4 2", "6 -4 2",
       "cannot read the mesh file 'mesh', line 1: the cell counts must be at least 1, not 6 -4 2"},
      {"linnet", kLinnet, "mesh", "6 4 2", "6 4 2147483648",
       "cannot read the mesh file 'mesh', line 1: '2147483648' is too large for a 32-bit "
       "integer"},
  });
}

// The bounds of the refusal: a null value of -1e32 and the largest 32-bit reals are values.
TEST(RefusedNumbers, NullValuesAndTheLargestRealsAreModelValues) {
  Inversion inversion;
  inversion.edit("model.sus", "0.0123", "-1e32");
  inversion.edit("model.sus", "0.25, 0.75", "3.4e38, -3.4e38");
  const ProgramResult result = inversion.run("sparrow", kSparrow);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string model = inversion.file("out.sus");
  EXPECT_NE(model.find("\n -0.100000E+33\n"), std::string::npos) << model;
  EXPECT_NE(model.find("\n  0.340000E+39\n -0.340000E+39\n"), std::string::npos) << model;
}

}  // namespace

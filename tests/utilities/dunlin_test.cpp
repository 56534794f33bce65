#include "dunlin/dunlin.h"

#include "conprog/console.h"
#include "inversion_fixture.h"

using namespace ostrel::test;

namespace {

constexpr const char* kConsole =
    "  This program reads a UBC model and inversion input\n"
    "  files and extracts the specified region, storing\n"
    "  the new data into the specified directory\n"
    "  Command line usage is : \n"
    "    Dunlin input\n"
    "\n"
    "  original limits of full mesh\n"
    "  x mesh range : 1000.0 1350.0\n"
    "  y mesh range : 2000.0 2120.0\n"
    "  z mesh range : 500.0 470.0\n"
    "\n"
    "  total limits of extracted mesh\n"
    "  x mesh range : 1150.0 1200.0\n"
    "  y mesh range : 2040.0 2080.0\n"
    "  z mesh range : 500.0 470.0\n";

constexpr const char* kOutputs[] = {"mesh",    "model.sus",    "topo.dat",
                                    "mag.obs", "magsen3d.inp", "maginv3d.inp"};

// The fixture's files moved into the inversion folder "inv".
class SubsetFixture : public InversionFixture {
 public:
  SubsetFixture() {
    std::filesystem::create_directory(*this / "inv");
    for (const char* name : kFixtureFiles)
      std::filesystem::rename(*this / name, *this / "inv" / name);
  }
  // Writes the parameter file with the given records.
  void parameters(const std::string& records) {
    write_file(*this / "subset.inp", records);
    snapshot();
  }
};

// The x window starts on node 2: the padding cell 2 (50 wide, narrowing inwards) is left
// out. The y limits are the mesh's edges: padding rows 1 and 4 are left out.
constexpr const char* kRecords =
    "inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000,2120\ncut\n";

}  // namespace

TEST(Dunlin, CutsTheWindowOutOfTheInversion) {
  SubsetFixture inversion;
  inversion.parameters(kRecords);
  const auto result = inversion.run("dunlin", {"subset.inp"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, kConsole);
  // Only points strictly inside the window in x and in y are kept; input lines are copied
  // whole, without their trailing blanks.
  for (const char* name : kOutputs)
    EXPECT_EQ(inversion.file(std::string("cut/") + name), expected(std::string("dunlin/") + name))
        << name;
}

TEST(Dunlin, AsksForTheParameterFileAndTakesAnOutputFolderEndedByCtrlZ) {
  SubsetFixture inversion;
  // Inputs that name no topography and no observations, as the parameter file does.
  write_file(inversion / "inv/magsen3d.inp", "mesh\nnull\nnull\n");
  write_file(inversion / "inv/maginv3d.inp", "0\n1\n 1  0.02\nnull\nmaginv3d.mtx\nmodel.sus\n");
  inversion.parameters(
      std::string("inv  \nmesh\nmodel.sus\n\n\n1100 1300\n2000 2120\ncut  \x1a\r\n"));
  const auto result = inversion.run("Dunlin", {}, "subset.inp\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(
      result.out.find("\n\n Enter name of input parameter file :   original limits of full mesh\n"),
      std::string::npos);
  EXPECT_EQ(inversion.file("cut/model.sus"), expected("dunlin/model.sus"));
  EXPECT_FALSE(inversion.has("cut/topo.dat"));  // no topography and no data named
  EXPECT_FALSE(inversion.has("cut/mag.obs"));
}

// Runs a subset that must be refused, into no folder or into an existing one that holds a
// file: it stops with `last_line`, makes no folder and writes nothing into an existing one.
void expect_refused(SubsetFixture& inversion, const char* records, bool folder_there,
                    std::string_view last_line) {
  if (folder_there) {
    std::filesystem::create_directory(inversion / "cut");
    write_file(inversion / "cut" / "notes.txt", "kept\n");
  }
  inversion.parameters(records);
  expect_stopped(inversion.run("dunlin", {"subset.inp"}), last_line);
  inversion.expect_unchanged();
}

// A named topography or data file with no point inside the window would leave input files
// that name a file the run did not write: the run is refused before anything is written.
TEST(Dunlin, RefusesAWindowWithoutADatumOrATopographyPoint) {
  constexpr const char* kWindow =
      "  the window of whole cells x 1150 to 1200, y 2040 to 2080 holds ";
  const struct {
    const char* records;
    const char* data;        // replaces the inversion's mag.obs, if given
    const char* topography;  // replaces the inversion's topo.dat, if given
    std::string last_line;
  } cases[] = {
      {"inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000 2060\ncut\n", nullptr, nullptr,
       "  the window of whole cells x 1150 to 1200, y 2040 to 2060 holds no datum of the data file "
       "'inv\\mag.obs' and no topography point of the topography file 'inv\\topo.dat'"},
      {kRecords, nullptr, "2\n1400 2100 5\n1175 2080 6\n",
       std::string(kWindow) + "no topography point of the topography file 'inv\\topo.dat'"},
      {kRecords, " 65.0 10.0 55000.0\n 65.0 10.0 1\n 2\n 1150 2050 1 1 1\n 1300 2050 1 1 1\n",
       nullptr, std::string(kWindow) + "no datum of the data file 'inv\\mag.obs'"},
      {"inv\nmesh\nmodel.sus\n\nmag.obs\n1100 1300\n2000 2120\ncut\n", " 1 2 3\n 1 2 1\n 0\n",
       nullptr, std::string(kWindow) + "no datum of the data file 'inv\\mag.obs'"},
  };
  for (const auto& c : cases)
    for (const bool folder_there : {false, true}) {
      SubsetFixture inversion;
      if (c.data) write_file(inversion / "inv" / "mag.obs", c.data);
      if (c.topography) write_file(inversion / "inv" / "topo.dat", c.topography);
      expect_refused(inversion, c.records, folder_there, c.last_line);
    }
}

// The copied "magsen3d.inp" and "maginv3d.inp" must name only the files the subset writes
// under the names of the parameter file: a mesh, observation, topography or model line
// naming another is refused before anything is written.
TEST(Dunlin, RefusesInputFilesThatNameAFileTheSubsetDoesNotWrite) {
  constexpr const char* kWithout4 = "inv\nmesh\nmodel.sus\n\nmag.obs\n1100 1300\n2000,2120\ncut\n";
  constexpr const char* kWithout5 = "inv\nmesh\nmodel.sus\ntopo.dat\n\n1100 1300\n2000,2120\ncut\n";
  constexpr const char* kOtherData =
      "inv\nmesh\nmodel.sus\ntopo.dat\nother.obs\n1100 1300\n2000,2120\ncut\n";
  constexpr const char* kDoesNotWrite = "', which this subset does not write: record ";
  const std::string model_record = "3 of the parameter file names the model file 'model.sus'";
  const struct {
    const char* records;
    const char* copy;               // "from to": a file of the inversion copied under another name
    const char* sensitivity_input;  // replaces the inversion's magsen3d.inp, if given
    const char* inversion_input;    // replaces the inversion's maginv3d.inp, if given
    std::string last_line;
  } cases[] = {
      {kWithout5, nullptr, nullptr, nullptr,
       std::string("  magsen3d.inp line 2 names the observation file 'mag.obs") + kDoesNotWrite +
           "5 of the parameter file names no data file"},
      {kWithout4, nullptr, nullptr, nullptr,
       std::string("  magsen3d.inp line 3 names the topography file 'topo.dat") + kDoesNotWrite +
           "4 of the parameter file names no topography file"},
      {"inv\nmesh.msh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000,2120\ncut\n", "mesh mesh.msh",
       nullptr, nullptr,
       std::string("  magsen3d.inp line 1 names the mesh file 'mesh") + kDoesNotWrite +
           "2 of the parameter file names the mesh file 'mesh.msh'"},
      {kOtherData, "mag.obs other.obs", nullptr, nullptr,
       std::string("  magsen3d.inp line 2 names the observation file 'mag.obs") + kDoesNotWrite +
           "5 of the parameter file names the data file 'other.obs'"},
      {kOtherData, "mag.obs other.obs", "mesh\nother.obs\ntopo.dat\n", nullptr,
       std::string("  maginv3d.inp line 4 names the observation file 'mag.obs") + kDoesNotWrite +
           "5 of the parameter file names the data file 'other.obs'"},
      // A variation's input names the observations of its parent folder.
      {kRecords, nullptr, nullptr,
       "1\n 1  0.02\n..\\mag.obs\n..\\maginv3d.mtx\nVALUE 0.0\nVALUE 0.0\nnull\nVALUE -2.0\n"
       "VALUE 2.0\n1 1 1\nSMOOTH_MOD\nnull\n",
       std::string("  maginv3d.inp line 3 names the observation file '..\\mag.obs") +
           kDoesNotWrite + "5 of the parameter file names the data file 'mag.obs'"},
      // Models after a restart line: an initial model, a bounds model, a weighting file.
      {kRecords, nullptr, nullptr, "0\n1\n 1  0.02\nmag.obs\nmaginv3d.mtx\ninit.sus\n0.0\n1 1 1\n",
       std::string("  maginv3d.inp line 6 names the initial model 'init.sus") + kDoesNotWrite +
           model_record},
      {kRecords, nullptr, nullptr,
       "0\n1\n 1  0.02\nmag.obs\nmaginv3d.mtx\nmodel.sus\n0.0\nbounds.sus\n1 1 1\nnull\n0\n",
       std::string("  maginv3d.inp line 8 names the bounds model 'bounds.sus") + kDoesNotWrite +
           model_record},
      {kRecords, nullptr, nullptr,
       "0\r\n1\r\n 1  0.02\r\nmag.obs\r\nmaginv3d.mtx\r\n0.001\r\n0.0\r\n1 1 1\r\nw.dat\r\n0\r\n",
       std::string("  maginv3d.inp line 9 names the weighting file 'w.dat") + kDoesNotWrite +
           model_record},
      // Models without a restart line: a reference model and a lower bound.
      {kRecords, nullptr, nullptr,
       "1\n 1  0.02\nmag.obs\nmaginv3d.mtx\nVALUE 0.0\nref.sus\nnull\nVALUE -2.0\nVALUE 2.0\n",
       std::string("  maginv3d.inp line 6 names the reference model 'ref.sus") + kDoesNotWrite +
           model_record},
      {kRecords, nullptr, nullptr,
       "1\n 1  0.02\nmag.obs\nmaginv3d.mtx\nmodel.sus\nVALUE 0.0\nnull\nlow.sus\nVALUE 2.0\n1 1 1\n"
       "SMOOTH_MOD\nnull\n",
       std::string("  maginv3d.inp line 8 names the lower bound model 'low.sus") + kDoesNotWrite +
           model_record},
  };
  for (const auto& c : cases)
    for (const bool folder_there : {false, true}) {
      SCOPED_TRACE(c.last_line);
      SubsetFixture inversion;
      if (c.copy) {
        const std::string names = c.copy;
        const auto blank = names.find(' ');
        std::filesystem::copy_file(inversion / "inv" / names.substr(0, blank),
                                   inversion / "inv" / names.substr(blank + 1));
      }
      if (c.sensitivity_input) write_file(inversion / "inv/magsen3d.inp", c.sensitivity_input);
      if (c.inversion_input) write_file(inversion / "inv/maginv3d.inp", c.inversion_input);
      expect_refused(inversion, c.records, folder_there, c.last_line);
    }
}

// What the inversion programs write themselves (the matrix, the depth weighting) is not
// asked for; "null", "VALUE x" and numbers name no file; a name that reaches the written
// file another way is that file.
TEST(Dunlin, CopiesInputFilesThatNameOnlyWhatTheSubsetWrites) {
  const struct {
    const char* records;
    const char* sensitivity_input;
    const char* inversion_input;
  } cases[] = {
      {kRecords, "mesh\r\nmag.obs\r\ntopo.dat\r\ndepth_weight.txt\r\ndaub4\r\n1 0.001\r\n0\r\n",
       "1\r\n 1  0.02\r\nmag.obs\r\nmaginv3d.mtx\r\nVALUE 0.0\r\nVALUE 0.0\r\nnull\r\n"
       "VALUE -2.0\r\nVALUE 2.0\r\n1 1 1\r\nSMOOTH_MOD\r\nnull\r\n"},
      {"inv\nmesh\nmodel.sus\n\nmag.obs\n1100 1300\n2000,2120\ncut\n", "mesh\n./mag.obs\nNULL\n",
       "0\n1\n 1  0.02\nmag.obs  \nmaginv3d.mtx\nmodel.sus\n0.0\n0 1\n1e-4 1 1 1\nnull\n0\n"},
  };
  for (const auto& c : cases) {
    SubsetFixture inversion;
    write_file(inversion / "inv/magsen3d.inp", c.sensitivity_input);
    write_file(inversion / "inv/maginv3d.inp", c.inversion_input);
    inversion.parameters(c.records);
    const auto result = inversion.run("dunlin", {"subset.inp"});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_TRUE(inversion.has("cut/mag.obs"));
    EXPECT_TRUE(inversion.has("cut/magsen3d.inp"));
    EXPECT_TRUE(inversion.has("cut/maginv3d.inp"));
  }
}

// Twelve columns a number, one decimal for x, y and z and two for the value and error,
// each rounded from its 64-bit value as read (a 32-bit real would write 1175.45, a little
// below the half as such, as 1175.4); a number too wide for its field fills it with "*".
TEST(Dunlin, WritesEachPointInTwelveColumnFields) {
  SubsetFixture inversion;
  write_file(inversion / "inv" / "mag.obs",
             " 65.0 10.0 55000.0\n 65.0 10.0 1   \n 4\n"
             " 1175.45 2045.25 -0.05 2.675 1.0E12\n"
             " 1199.96 2079.94 123456789.0 -0.004 0.125 7.5\n"
             " 1150.0 2050.0 1 1 1\n"
             "1160,2050,-1234567.9,99999999.99,-0.005\n");
  write_file(inversion / "inv" / "topo.dat",
             "3\n1175.45 2045.25 -0.05\n1199.96 2079.94 1.0E12 7.5\n1300 2000 5\n");
  inversion.parameters(kRecords);
  const auto result = inversion.run("dunlin", {"subset.inp"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // 2045.25 and 0.125 are exact halves: rounded to even.
  EXPECT_EQ(inversion.file("cut/mag.obs"),
            " 65.0 10.0 55000.0\n 65.0 10.0 1\n       3\n"
            "      1175.5      2045.2        -0.1        2.67************\n"
            "      1200.0      2079.9 123456789.0       -0.00        0.12\n"
            "      1160.0      2050.0  -1234567.9 99999999.99       -0.01\n");
  EXPECT_EQ(
      inversion.file("cut/topo.dat"),
      "       2\n      1175.5      2045.2        -0.1\n      1200.0      2079.9************\n");
}

TEST(Dunlin, StopsBeforeWritingAnything) {
  const struct {
    const char* records;
    const char* last_line;
  } cases[] = {
      {"\nmesh\n", "  no ubc directory supplied"},
      {"inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000 2120\n\x1a\n",
       "  no directory name supplied"},
      {"inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000 2120\ninv\n",
       "  the original and refined directories must be different"},
      {"inv\nmesh\nmodel.sus\ntopo.dat\nmag.obs\n1100 1300\n2000 2120\n./inv/\n",
       "  the original and refined directories must be different"},
      {"inv\n../inv/mesh\nmodel.sus\n\n\n1100 1300\n2000 2120\ncut\n",
       "  cannot write 'cut\\../inv/mesh': it would replace the input file 'inv\\../inv/mesh'"},
      {"inv\nmesh\nmodel.sus\n\n\n1300 1100\n2000 2120\ncut\n", "  x limits are invalid"},
      {"inv\nmesh\nmodel.sus\n\n\n1100 1300\n2000 2000\ncut\n", "  y limits are invalid"},
      {"inv\nmesh\nmodel.sus\n\n\n1360 1400\n2000 2120\ncut\n",
       "  minimum x is larger than mesh x limit"},
      {"inv\nmesh\nmodel.sus\n\n\n1100 1300\n1000 1999\ncut\n",
       "  maximum y is smaller than mesh y limit"},
      {"inv\nmesh\nmodel.sus\n\n\n1101 1149\n2000 2120\ncut\n",
       "  the x limits hold no whole cell of the mesh"},
  };
  for (const auto& c : cases) {
    SubsetFixture inversion;
    inversion.parameters(c.records);
    const auto result = inversion.run("dunlin", {"subset.inp"});
    expect_stopped(result, c.last_line);
    inversion.expect_unchanged();
  }
}

TEST(Dunlin, StopsOnAMissingOrShortParameterFile) {
  SubsetFixture inversion;
  EXPECT_TRUE(
      inversion.run("dunlin", {}, "")
          .out.ends_with("\n Enter name of input parameter file :   no file name supplied\n"));
  EXPECT_TRUE(
      inversion.run("dunlin", {"nothing.inp"}).out.ends_with("  that file does not exist\n"));
  inversion.parameters("inv\nmesh\nmodel.sus\n");
  const auto short_file = inversion.run("dunlin", {"subset.inp"});
  EXPECT_EQ(short_file.exit_code, 1);
  EXPECT_EQ(short_file.err,
            " cannot read the parameter file 'subset.inp', line 3: the file ends before its eight "
            "records\n");
}

TEST(Dunlin, WindowHoldsWholeCellsWithoutPadding) {
  const auto mesh = ostrel::conprog::read_mesh(data_path("utilities/mesh").string(),
                                               ostrel::conprog::AllocationMessages::Platform);
  const struct {
    float xs, xe;
    int first, last;
  } cases[] = {
      {1000, 1350, 3, 4},  // the whole mesh: padding off both ends
      {1101, 1350, 3, 4},  // a minimum inside cell 2 starts at cell 3
      {1175, 1350, 4, 4},
      {1150, 1250, 3, 4},  // cell 5 widens outwards
  };
  for (const auto& c : cases) {
    const auto box = ostrel::dunlin::cell_window(mesh, {c.xs, c.xe, 2000, 2120, 0, 0});
    EXPECT_EQ(box.IXS, c.first) << c.xs;
    EXPECT_EQ(box.IXE, c.last) << c.xs;
    EXPECT_EQ(box.IZE, 2);
  }
  EXPECT_THROW(ostrel::dunlin::cell_window(mesh, {1340, 1350, 2000, 2120, 0, 0}),
               ostrel::conprog::Stop);
}

TEST(Dunlin, AFailedLaterStepRemovesWhatTheRunWroteAndNothingElse) {
  const struct {
    const char* records;
    const char* removed;  // a file of the inversion taken away first, if any
    const char* error;
  } cases[] = {
      {"inv\nmesh\nmodel.sus\nshort.dat\nmag.obs\n1100 1300\n2000,2120\ncut\n", nullptr,
       " cannot read 'inv\\short.dat', line 2: the input ends before all values"},
      {"inv\nmesh\nmodel.sus\ntopo.dat\nshort.obs\n1100 1300\n2000,2120\ncut\n", nullptr,
       " cannot read 'inv\\short.obs', line 4: the input ends before all values"},
      {kRecords, "magsen3d.inp", " cannot open 'inv/magsen3d.inp' for reading"},
  };
  for (const auto& c : cases)
    for (const bool folder_there : {false, true}) {
      SubsetFixture inversion;
      write_file(inversion / "inv" / "short.dat", "3\n1150 2050 1\n");
      write_file(inversion / "inv" / "short.obs", "1 2\n3\n2\n1160 2050 1 1 1\n");
      if (c.removed) std::filesystem::remove(inversion / "inv" / c.removed);
      if (folder_there) {
        std::filesystem::create_directory(inversion / "cut");
        write_file(inversion / "cut" / "notes.txt", "kept\n");
      }
      inversion.parameters(c.records);
      const auto result = inversion.run("dunlin", {"subset.inp"});
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_TRUE(result.err.starts_with(c.error)) << result.err;
      inversion.expect_unchanged();  // the output folder too, when this run made it
    }
}

/*
 * Tests the sparrow program, which copies a model and sets the cells of a box, given as cell
 * indices per axis, to a null value. Most tests run it as a child process in a fresh
 * InversionFixture folder, with arguments and optional standard input, and one calls
 * ostrel::sparrow::run in process on string streams. Standard output is compared with the banner
 * and range texts below, and the written model with expected("sparrow.sus"). Whatever the command
 * line leaves out is asked for on standard input, and runs that stop are checked to leave the
 * folder unchanged.
 */
#include "sparrow/sparrow.h"

#include <sstream>

#include "inversion_fixture.h"

using namespace ostrel::test;

namespace {

// Printed first on each successful run checked here, before the mesh ranges.
constexpr const char* kBanner =
    "  This program reads a UBC mesh and model file\n"
    "  and nulls out a region specified by the user\n"
    "  Command line usage is : \n"
    "  Sparrow mesh susin susout ixmin ixmax iymin iymax izmin izmax\n"
    "\n";

// The extent of the fixture's mesh; z is printed from the top, 500.0, down to 470.0.
constexpr const char* kMeshRanges =
    "\n"
    "  total mesh limits: \n"
    "\n"
    "  x mesh range : 1000.0 1350.0\n"
    "  y mesh range : 2000.0 2120.0\n"
    "  z mesh range : 500.0 470.0\n";

// The box of kBoxArguments, x cells 4 to 5, y 1 to 2 and z 1 to 2, printed as coordinates.
constexpr const char* kBoxRanges =
    "\n"
    "  region to be nulled: \n"
    "\n"
    "  x mesh range : 1175.0 1250.0\n"
    "  y mesh range : 2000.0 2060.0\n"
    "  z mesh range : 500.0 470.0\n";

// Mesh, input model and output, then the first and last cell index on x, y and z.
const std::vector<std::string> kBoxArguments{"mesh", "model.sus", "out.sus", "4", "5",
                                             "1",    "2",         "1",       "2"};

// Counts occurrences anywhere in the text, not whole lines; the search resumes one past each hit,
// so overlaps count: "aa" occurs twice in "aaa".
int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(Sparrow, NullsTheBoxGivenOnTheCommandLine) {
  InversionFixture inversion;
  const auto result = inversion.run("sparrow", kBoxArguments);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The whole of standard output must match: banner, mesh ranges, box ranges and nothing else.
  EXPECT_EQ(result.out, std::string(kBanner) + kMeshRanges + kBoxRanges);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(inversion.file("out.sus"), expected("sparrow.sus"));
}

// Given only mesh and model, it prompts for the output name and each axis's limits; typed answers
// are not echoed, so the prompts run straight on into the box ranges.
TEST(Sparrow, AsksForWhatTheCommandLineLeavesOut) {
  InversionFixture inversion;
  // Limits typed with a comma, with a blank and over two lines.
  const auto result =
      inversion.run("Sparrow", {"mesh", "model.sus"}, "out.sus\n4,5\n1\n2 \n1 2 and a note\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kBanner) + kMeshRanges +
                            "\n Enter the name of the output file : "
                            "\n Enter x limits of volume to null : "
                            "\n Enter y limits of volume to null : "
                            "\n Enter z limits of volume to null : " +
                            kBoxRanges);
  EXPECT_EQ(inversion.file("out.sus"), expected("sparrow.sus"));
}

TEST(Sparrow, AsksBeforeReplacingATypedOutputAndDefaultsToNo) {
  InversionFixture inversion;
  // An existing output makes the typed name trigger the overwrite question.
  write_file(inversion / "out.sus", "keep\n");
  // An empty answer asks for the name again; "Yes" accepts it.
  const auto result =
      inversion.run("sparrow", {}, "mesh\nmodel.sus\nout.sus\n\nout.sus\nYes\n4 5\n1 2\n1 2\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(count_lines(result.out, " The specified file already exists, overwrite [n] : "), 2);
  EXPECT_EQ(count_lines(result.out, " Enter the name of the output file : "), 2);
  EXPECT_EQ(inversion.file("out.sus"), expected("sparrow.sus"));

  // At the end of the input the question is answered no, and then no name is given.
  InversionFixture untouched;
  write_file(untouched / "out.sus", "keep\n");
  // Input ends right after the name, so the overwrite question and then the renewed name prompt
  // both meet end of input.
  const auto ended = untouched.run("sparrow", {}, "mesh\nmodel.sus\nout.sus\n");
  EXPECT_EQ(ended.exit_code, 1);
  EXPECT_TRUE(
      ended.out.ends_with("\n Enter the name of the output file :   No file name supplied\n"))
      << ended.out;
  EXPECT_EQ(untouched.file("out.sus"), "keep\n");
}

// A name on the command line replaces an existing file, and no overwrite question is printed.
TEST(Sparrow, ReplacesAnOutputNamedOnTheCommandLineWithoutAsking) {
  InversionFixture inversion;
  write_file(inversion / "out.sus", "old\n");
  const auto result = inversion.run("sparrow", kBoxArguments);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out.find("overwrite"), std::string::npos);
  EXPECT_EQ(inversion.file("out.sus"), expected("sparrow.sus"));
}

TEST(Sparrow, StopsWithItsMessagesAndWritesNothing) {
  const struct {
    std::vector<std::string> arguments;
    const char* input;
    // The last line of output that expect_stopped checks for each case.
    const char* last_line;
  } cases[] = {
      {{}, "", "  No file name supplied"},
      {{"nomesh"}, "", "  The specified file does not exist"},
      {{"mesh", "model.sus", "out.sus", "4", "5", "1", "2", "3", "3"},
       "",
       "  z limits are invalid"},
      {{"mesh", "model.sus", "out.sus", "5", "4"}, "", "  x limits are invalid"},
      {{"mesh", "model.sus", "out.sus", "7", "9", "1", "2", "1", "2"},
       "",
       "  minimum x is larger than mesh x limit"},
      {{"mesh", "model.sus", "out.sus", "1", "2", "-3", "1", "1", "2"},
       "",
       "  maximum y is smaller than mesh y limit"},
      {{"mesh", "model.sus", "out.sus", "1", "2", "1", "2", "3", "4"},
       "",
       "  minimum z is larger than mesh z limit"},
      {{"mesh", "model.sus", "model.sus", "4", "5", "1", "2", "1", "2"},
       "",
       "  cannot write 'model.sus': it would replace the input file 'model.sus'"},
      {{"mesh", "model.sus", "./mesh"},
       "",
       "  cannot write './mesh': it would replace the input file 'mesh'"},
  };
  for (const auto& c : cases) {
    InversionFixture inversion;
    const auto result = inversion.run("sparrow", c.arguments, c.input);
    expect_stopped(result, c.last_line);
    inversion.expect_unchanged();
  }
}

TEST(Sparrow, AsksAgainForAnAxisBeyondTheMeshAndKeepsTheOthers) {
  InversionFixture inversion;
  // A y maximum of 1 is beyond the mesh for Sparrow; an x or z maximum of 1 is not.
  const auto result =
      inversion.run("sparrow", {"mesh", "model.sus", "out.sus"}, "4 5\n0 1\n1 2\n1 2\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find(
                " Enter y limits of volume to null :   maximum y is smaller than mesh y limit\n"
                "\n Enter y limits of volume to null : \n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(count_lines(result.out, "Enter x limits"), 1);
  EXPECT_EQ(inversion.file("out.sus"), expected("sparrow.sus"));
}

TEST(Sparrow, ClipsABoxReachingBeyondTheMesh) {
  InversionFixture inversion;
  // Indices beyond the mesh on every axis: the printed box becomes the whole mesh and all 48 cells
  // are nulled.
  const auto result =
      inversion.run("sparrow", {"mesh", "model.sus", "out.sus", "-3", "99", "0", "9", "-1", "5"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_TRUE(
      result.out.ends_with("  x mesh range : 1000.0 1350.0\n"
                           "  y mesh range : 2000.0 2120.0\n"
                           "  z mesh range : 500.0 470.0\n"));
  const std::string model = inversion.file("out.sus");
  EXPECT_EQ(count_lines(model, " -0.100000E+01\n"), 48);
  // Every output line is 15 bytes, so the file holds exactly the 48 nulled lines.
  EXPECT_EQ(model.size(), 48u * 15u);
}

TEST(Sparrow, NullsADensityModelWithZero) {
  // The 1-2 box covers 2×2×2 = 8 cells; with "model.den" and "model.DEN" those 8 are zero, while
  // "model.Den" yields no zero lines.
  for (const auto& [name, nulls] :
       {std::pair{"model.den", 8}, std::pair{"model.DEN", 8}, std::pair{"model.Den", 0}}) {
    InversionFixture inversion;
    std::filesystem::copy_file(inversion / "model.sus", inversion / name);
    const auto result =
        inversion.run("sparrow", {"mesh", name, "out", "1", "2", "1", "2", "1", "2"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(count_lines(inversion.file("out"), "  0.000000E+00\n"), nulls) << name;
  }
}

TEST(Sparrow, RunsInProcessOnScriptedAnswers) {
  InversionFixture inversion;
  // "5 4" answers the x prompt with minimum above maximum, so run returns 1.
  std::istringstream in("5 4\n");
  std::ostringstream out, err;
  const std::filesystem::path mesh = inversion / "mesh", model = inversion / "model.sus",
                              output = inversion / "o";
  const int status =
      ostrel::sparrow::run({{mesh.string(), model.string(), output.string()}}, in, out, err);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(out.str().ends_with(" Enter x limits of volume to null :   x limits are invalid\n"))
      << out.str();
}

TEST(Sparrow, TakesFileNamesOfAnyLength) {
  InversionFixture inversion;
  // A 100-character folder name makes each input and output path over 100 characters long.
  const std::string folder(100, 'f');
  std::filesystem::create_directory(inversion / folder);
  std::filesystem::copy_file(inversion / "model.sus", inversion / folder / "model.sus");
  std::vector<std::string> arguments = kBoxArguments;
  arguments[1] = folder + "/model.sus";
  arguments[2] = folder + "/out.sus";
  const auto result = inversion.run("sparrow", arguments);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(inversion.file(folder + "/out.sus"), expected("sparrow.sus"));
}

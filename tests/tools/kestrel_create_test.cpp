// kestrel_create run as a process on the two example definitions.
#include <set>

#include "support/test_support.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

const fs::path examples = OSTREL_EXAMPLES_DIR;

std::set<std::string> file_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(KestrelCreate, WritesTheMagneticExample) {
  ScratchFolder scratch;
  const auto result = run_program(
      program_path("kestrel_create"),
      {(examples / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge"}, {}, scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Checking inversion definitions\n"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("Inversion processing complete\nOutput complete: " +
                                   fs::canonical(scratch / "runs" / "ridge").string() + "\n"))
      << result.out;

  const fs::path folder = scratch / "runs" / "ridge";
  EXPECT_EQ(
      file_names(folder),
      (std::set<std::string>{"mag.obs", "mag_weights.inp", "magsen3d.inp", "maginv3d.inp", "mesh",
                             "model.sus", "ridge.inp", "run_inversion.bat", "run_magerror.bat",
                             "run_maginv3d.bat", "run_magsen3d.bat", "topo.dat"}));
  EXPECT_EQ(read_file(folder / "run_inversion.bat"),
            "pfweight mag_weights.inp 2\r\nmagsen3d magsen3d.inp 2\r\nmaginv3d maginv3d.inp 2\r\n");
  EXPECT_TRUE(read_file(folder / "mesh").starts_with("30 30 13\r\n"));
  EXPECT_TRUE(read_file(folder / "mag.obs")
                  .starts_with("65.00 12.00 55000.00\r\n65.00 12.00 1\r\n 121\r\n"));
  EXPECT_TRUE(read_file(folder / "topo.dat").starts_with(" 900 \r\n"));
  EXPECT_TRUE(fs::exists(scratch / "runs" / "inversion.inp"));
}

TEST(KestrelCreate, WritesTheGravityExampleAndAVariationOfIt) {
  ScratchFolder scratch;
  const std::string definition = (examples / "gravity" / "ridge_grav.inp").string();
  auto result = run_program(program_path("kestrel_create"), {definition, "runs", "ridge"}, {},
                            scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path folder = scratch / "runs" / "ridge";
  EXPECT_TRUE(fs::exists(folder / "gzinv3d.inp"));
  EXPECT_TRUE(fs::exists(folder / "model.den"));
  EXPECT_TRUE(read_file(folder / "grav.obs").starts_with(" 121\r\n"));

  // A variation lives in a folder of the inversion it varies.
  result = run_program(program_path("kestrel_create"), {definition, "runs/ridge", "alpha", "2"}, {},
                       scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(
      file_names(folder / "alpha"),
      (std::set<std::string>{"alpha.inp", "gzinv3d.inp", "run_gzinv3d.bat", "run_magerror.bat"}));
  EXPECT_EQ(read_file(folder / "alpha" / "run_magerror.bat"),
            "plover ..\\grav.obs gzinv3d.pre error.dat ..\\mesh\r\n");
}

// GDAL and its hundred libraries are loaded when a raster grid needs them: not at start,
// and not to learn that a file of points is no grid.
TEST(KestrelCreate, LoadsNoRasterLibraryForPointFiles) {
  for (const char* program : {"kestrel_create", "kestrel"}) {
    SCOPED_TRACE(program);
    const auto result =
        run_program("/usr/bin/env", {"LD_TRACE_LOADED_OBJECTS=1", program_path(program).string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("libstdc++"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("libgdal"), std::string::npos) << result.out;
  }
  ScratchFolder scratch;
  const auto result =
      run_program("/usr/bin/env",
                  {"LD_DEBUG=files", program_path("kestrel_create").string(),
                   (examples / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge"},
                  {}, scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_NE(result.err.find("libstdc++"), std::string::npos);
  EXPECT_EQ(result.err.find("libgdal"), std::string::npos);
}

TEST(KestrelCreate, PrintsTheRefusalAndFailsOnABadDefinition) {
  ScratchFolder scratch;
  write_file(scratch / "empty.inp", "Version 3.0\r\n");
  auto result =
      run_program(program_path("kestrel_create"), {"empty.inp", "runs", "x"}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "The specified file was empty\n");

  result = run_program(program_path("kestrel_create"), {"empty.inp", "runs"}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 2);
}

// The example with one line of its definition replaced, in a copy of its folder.
fs::path changed_example(const ScratchFolder& scratch, std::string_view key,
                         std::string_view line) {
  fs::copy(examples / "magnetic", scratch / "magnetic");
  const fs::path definition = scratch / "magnetic" / "ridge_mag.inp";
  std::string text = read_file(definition);
  const auto at = text.find(key);
  text.replace(at, text.find("\r\n", at) - at, line);
  write_file(definition, text);
  return definition;
}

TEST(KestrelCreate, AFailedRunLeavesNothingOfItsFolder) {
  const struct {
    const char* key;
    const char* line;
    const char* message;
  } cases[] = {
      {"Obs data definitions", "Obs data definitions: 2 1 1 0 2147483647 2 3 4 0 0 0",
       "An error occurred while reading the location file : the x column 2147483647 lies "
       "beyond the 10240 fields a data line may hold\n"},
      {"Topo data definitions", "Topo data definitions: 2 1 1 1 2 20000000",
       "An error occurred while reading the location file : the z column 20000000 lies beyond "
       "the 10240 fields a data line may hold\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    const fs::path definition = changed_example(scratch, c.key, c.line);
    fs::create_directories(scratch / "runs" / "old");
    write_file(scratch / "runs" / "old" / "keep.txt", "earlier");
    for (const char* name : {"ridge", "old"}) {
      const auto result = run_program(program_path("kestrel_create"),
                                      {definition.string(), "runs", name}, {}, scratch.path());
      EXPECT_EQ(result.exit_code, 1) << c.key;
      EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
      EXPECT_EQ(result.out.find("Output complete"), std::string::npos);
    }
    // The folder the run made is gone; in one that was there, only what was there stays.
    EXPECT_EQ(file_names(scratch / "runs"), (std::set<std::string>{"inversion.inp", "old"}));
    EXPECT_EQ(file_names(scratch / "runs" / "old"), (std::set<std::string>{"keep.txt"}));
  }
}

TEST(KestrelCreate, AFullDiskLeavesNothingOfTheRun) {
  // Files may grow to 8 KB only: the model, larger, fails as on a full disk.
  ScratchFolder scratch;
  const std::string command = "trap '' XFSZ; ulimit -f 16; exec '" +
                              program_path("kestrel_create").string() + "' '" +
                              (examples / "magnetic" / "ridge_mag.inp").string() + "' runs ridge";
  const auto result = run_program("/bin/sh", {"-c", command}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("An error occured while writing the model file: File too large\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(file_names(scratch / "runs"), (std::set<std::string>{"inversion.inp"}));
}

TEST(KestrelCreate, NamesThatLeaveTheFolderAreRefusedBeforeWriting) {
  ScratchFolder scratch;
  const std::string definition = (examples / "magnetic" / "ridge_mag.inp").string();
  fs::create_directory(scratch / "runs");
  for (const char* name : {"../x", "a/b", "..", "a\\b"}) {
    const auto result =
        run_program(program_path("kestrel_create"), {definition, "runs", name}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << name;
    EXPECT_EQ(result.out,
              "The output directory name must be one folder name: no \"\\\" or \"/\", and not "
              "\".\" or \"..\"\n")
        << name;
    EXPECT_EQ(file_names(scratch.path()), (std::set<std::string>{"runs"})) << name;
    EXPECT_TRUE(file_names(scratch / "runs").empty()) << name;
  }
}

}  // namespace
}  // namespace ostrel::test

// kestrel_create run as a process on the two example definitions.
#include <signal.h>

#include <map>
#include <set>

#include "support/gdal_tools.h"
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

// Every file and folder below `folder` with its bytes ("/" for a folder).
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    found[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "/" : read_file(entry.path());
  return found;
}

// The names whose entries differ between two trees (missing from either, or other bytes).
std::set<std::string> changed(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& after) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : before)
    if (const auto at = after.find(name); at == after.end() || at->second != bytes)
      names.insert(name);
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names.insert(name);
  return names;
}

// The names in the temporary folder of the programs run by the test, and in `folder`, that
// begin with "~": temporaries left behind.
std::set<std::string> temporaries_left(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::path& place : {fs::temp_directory_path(), folder})
    for (const auto& entry : fs::recursive_directory_iterator(place))
      if (entry.path().filename().string().starts_with("~")) names.insert(entry.path().string());
  return names;
}

TEST(KestrelCreate, AWriteOverTheFileSizeLimitFailsAndLeavesTheFolderAsItWas) {
  // Files may grow to 8 KB only: the model, larger, fails as on a full disk (the program is
  // not killed by SIGXFSZ), once into a new folder and once over a finished one.
  ScratchFolder scratch;
  const std::string definition = (examples / "magnetic" / "ridge_mag.inp").string();
  ASSERT_EQ(
      run_program(program_path("kestrel_create"), {definition, "runs", "old"}, {}, scratch.path())
          .exit_code,
      0);
  const auto before = tree(scratch / "runs" / "old");
  for (const char* name : {"ridge", "old"}) {
    SCOPED_TRACE(name);
    const std::string command = "ulimit -f 16; exec '" + program_path("kestrel_create").string() +
                                "' '" + definition + "' runs " + name;
    const auto result = run_program("/bin/sh", {"-c", command}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("An error occured while writing the model file: File too large\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(file_names(scratch / "runs"), (std::set<std::string>{"inversion.inp", "old"}));
    EXPECT_EQ(changed(before, tree(scratch / "runs" / "old")), std::set<std::string>{});
    EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
  }
}

TEST(KestrelCreate, AFailedReRunKeepsTheFinishedFolderAndTheUsersNote) {
  ScratchFolder scratch;
  ASSERT_EQ(run_program(program_path("kestrel_create"),
                        {(examples / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge"}, {},
                        scratch.path())
                .exit_code,
            0);
  const fs::path folder = scratch / "runs" / "ridge";
  write_file(folder / "note.txt", "mine");
  auto before = tree(folder);
  before["note.txt"] = "mine, and more";
  // The re-run rewrites the definition, the inputs and the batch files, then fails on its
  // topography; meanwhile the user adds to a note in the folder.
  const fs::path failing = changed_example(scratch, "Topo data definitions",
                                           "Topo data definitions: 2 1 1 1 2 20000000");
  const std::string append = "printf ', and more' >> '" + (folder / "note.txt").string() + "'";
  ::setenv("OSTREL_MID_RUN_COMMAND", append.c_str(), 1);
  const auto result =
      run_program_signalled("rename:run_inversion.bat:0", program_path("kestrel_create"),
                            {failing.string(), "runs", "ridge"}, {}, scratch.path());
  ::unsetenv("OSTREL_MID_RUN_COMMAND");
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("the z column 20000000 lies beyond"), std::string::npos) << result.out;
  EXPECT_EQ(changed(before, tree(folder)), std::set<std::string>{});
  EXPECT_EQ(read_file(folder / "note.txt"), "mine, and more");
  // The definition saved in the working folder is whole and stays.
  EXPECT_EQ(read_file(scratch / "runs" / "inversion.inp").find("20000000") != std::string::npos,
            true);
  EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
}

// The example with its topography as a grid over the mesh: "topo.ers" (ER Mapper) or
// "topo.tif" (a float GeoTIFF, turned into a temporary grid before it is read).
fs::path example_with_topography_grid(const ScratchFolder& scratch, const std::string& name) {
  const fs::path definition =
      changed_example(scratch, "Topo data file", "Topo data file : " + name);
  std::vector<float> values;
  for (int r = 0; r < 61; ++r)
    for (int c = 0; c < 61; ++c) values.push_back(static_cast<float>(-50 + 0.5 * c - 0.25 * r));
  const bool tiff = name.ends_with(".tif");
  write_gdal_grid(scratch / "magnetic", name, tiff ? "GTiff" : "ERS", 61, 61, 499000, 6999000, 50,
                  50, values, -9999.0f,
                  tiff ? std::vector<std::string>{"-ot", "Float32"} : std::vector<std::string>{});
  return definition;
}

TEST(KestrelCreate, AStopSignalUndoesTheRunAndEndsTheProgramByIt) {
  const struct {
    const char* topography;  // a grid read through a temporary grid, or none: the points
    const char* moment;      // the file put in place just before the signal
    int signal;
  } cases[] = {
      {"", "rename:/mesh:", SIGTERM},
      {"topo.ers", "rename:.tmp:", SIGHUP},   // the window of the topography grid is in place
      {"topo.tif", "rename:.tmp:", SIGTERM},  // the GeoTIFF turned into a grid is in place
      {"", "rename:maginv3d.inp:", SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.topography) + c.moment + ::sigabbrev_np(c.signal));
    ScratchFolder scratch;
    const fs::path definition = *c.topography != 0
                                    ? example_with_topography_grid(scratch, c.topography)
                                    : examples / "magnetic" / "ridge_mag.inp";
    fs::create_directory(scratch / "runs");
    for (const char* name : {"new", "ridge"}) {
      // An earlier run's folder, which the stopped run replaces in part.
      if (std::string(name) == "ridge") {
        ASSERT_EQ(run_program(program_path("kestrel_create"), {definition.string(), "runs", name},
                              {}, scratch.path())
                      .exit_code,
                  0);
      }
      const auto before = tree(scratch / "runs");
      const auto result =
          run_program_signalled(c.moment + std::to_string(c.signal), program_path("kestrel_create"),
                                {definition.string(), "runs", name}, {}, scratch.path());
      EXPECT_EQ(result.signal, c.signal) << result.out << result.err;
      EXPECT_NE(result.out.find(std::string("\nAn error occurred while generating the inversion "
                                            "files: the run was stopped by SIG") +
                                ::sigabbrev_np(c.signal) + "\n"),
                std::string::npos)
          << result.out;
      EXPECT_EQ(result.out.find("Output complete"), std::string::npos) << result.out;
      // Only the definition saved whole in the working folder may have changed.
      auto differ = changed(before, tree(scratch / "runs"));
      differ.erase("inversion.inp");
      EXPECT_EQ(differ, std::set<std::string>{}) << name;
      EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
    }
  }
}

// The window, started as kestrel starts, takes the signal through the same record of the
// run as kestrel_create: its Create is undone and the program ends by the signal.
TEST(KestrelWindowCreate, AStopSignalUndoesTheCreateAndEndsTheProgramByIt) {
  ScratchFolder scratch;
  const std::string definition = (examples / "magnetic" / "ridge_mag.inp").string();
  auto result = run_program(program_path("kestrel_window_create"), {definition, ".", "ridge"}, {},
                            scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const auto before = tree(scratch / "ridge");
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::sigabbrev_np(signal));
    result = run_program_signalled("rename:/mesh:" + std::to_string(signal),
                                   program_path("kestrel_window_create"),
                                   {definition, ".", "ridge"}, {}, scratch.path());
    EXPECT_EQ(result.signal, signal) << result.out << result.err;
    EXPECT_NE(result.err.find(std::string("An error occurred while generating the inversion "
                                          "files: the run was stopped by SIG") +
                              ::sigabbrev_np(signal) + "\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("Output complete"), std::string::npos) << result.out;
    EXPECT_EQ(changed(before, tree(scratch / "ridge")), std::set<std::string>{});
    EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
  }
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

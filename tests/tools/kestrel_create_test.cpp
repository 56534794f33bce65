// kestrel_create run as a process on the two example definitions.
#include <signal.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/folder_hold.h"
#include "support/gdal_tools.h"
#include "support/paused_race.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"
#include "tests/support/one_line_mesh.h"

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

// Padding of seven growing cells a side makes 15 runs of widths along x and y: each list
// still stands on one line, so a reader that takes one line an axis reads the mesh as
// written. The widths are the core's 24 cells of 50 m within the padding factors.
TEST(KestrelCreate, EveryWidthListOfAPaddedMeshStandsOnOneLine) {
  ScratchFolder scratch;
  for (const auto& entry : fs::directory_iterator(examples / "magnetic"))
    fs::copy_file(entry.path(), scratch / entry.path().filename().string());
  std::string definition = read_file(scratch / "ridge_mag.inp");
  for (const auto& [from, to] :
       {std::pair{"X/Y padding: 1,2,4\r\n", "X/Y padding: 1,1.5,2,3,4,6,8,12\r\n"},
        {"Z padding: 1,2,4\r\n", "Z padding: 1,1.5,2,3,4,6,8,12\r\n"}}) {
    ASSERT_NE(definition.find(from), std::string::npos) << from;
    definition.replace(definition.find(from), std::string_view(from).size(), to);
  }
  write_file(scratch / "ridge_mag.inp", definition);
  const auto result = run_program(program_path("kestrel_create"),
                                  {"ridge_mag.inp", "runs", "ridge"}, {}, scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;

  const double factors[] = {1, 1.5, 2, 3, 4, 6, 8, 12};
  std::vector<double> across;  // x and y: padding, 24 core cells, padding
  for (int i = 7; i >= 0; --i) across.push_back(50 * factors[i]);
  across.insert(across.end(), 24, 50.0);
  for (int i = 0; i < 8; ++i) across.push_back(50 * factors[i]);
  std::vector<double> down(10, 50.0);  // z: 10 core cells, padding below
  for (int i = 0; i < 8; ++i) down.push_back(50 * factors[i]);

  const OneLineMesh mesh = read_one_line_an_axis(read_file(scratch / "runs" / "ridge" / "mesh"));
  EXPECT_EQ(mesh.counts[0], static_cast<int>(across.size()));
  EXPECT_EQ(mesh.counts[1], static_cast<int>(across.size()));
  EXPECT_EQ(mesh.counts[2], static_cast<int>(down.size()));
  EXPECT_EQ(mesh.widths[0], across);
  EXPECT_EQ(mesh.widths[1], across);
  EXPECT_EQ(mesh.widths[2], down);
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
  // The variation takes the parent's matrix, so the weighting program, whose input only the
  // parent holds, has no part in its run.
  EXPECT_EQ(read_file(folder / "alpha" / "run_gzinv3d.bat"),
            "gzinv3d gzinv3d.inp\r\nplover ..\\grav.obs gzinv3d.pre error.dat ..\\mesh\r\n");
}

// The example's definition in `folder` with the model lines given, e.g. {"Initial model: ",
// "start.sus"}.
void write_definition_with_models(const fs::path& folder,
                                  const std::vector<std::pair<std::string, std::string>>& models) {
  std::string definition = read_file(examples / "magnetic" / "ridge_mag.inp");
  for (const auto& [key, text] : models) {
    const std::string line = key + "null\r\n";
    ASSERT_NE(definition.find(line), std::string::npos) << key;
    definition.replace(definition.find(line), line.size(), key + text + "\r\n");
  }
  write_file(folder / "ridge_mag.inp", definition);
}

// A model file's text of `count` values, `per_line` a line.
std::string model_text(std::size_t count, std::size_t per_line = 1) {
  std::string text;
  for (std::size_t i = 1; i <= count; ++i) text += i % per_line == 0 ? " 0.01\n" : " 0.01";
  if (count % per_line != 0) text += "\n";
  return text;
}

// The example's mesh: 30 x 30 x 13 cells, and its weights, of the cells and of the faces
// between them.
constexpr std::size_t ridge_cells = 11700, ridge_weights = 45120;

// Every model file the inversion's input names is in the inversion folder, where the
// inversion opens it by its name: one beside the definition (found there from another
// working folder) and one at a path of its own elsewhere alike. A constant stays a value.
TEST(KestrelCreate, ModelFilesTheInputNamesAreCopiedIntoTheInversionFolder) {
  ScratchFolder scratch;
  fs::create_directory(scratch / "defs");
  fs::create_directory(scratch / "elsewhere");
  for (const auto& entry : fs::directory_iterator(examples / "magnetic"))
    fs::copy_file(entry.path(), scratch / "defs" / entry.path().filename());
  const std::string elsewhere = (fs::canonical(scratch.path()) / "elsewhere").string();
  const struct {
    const char* key;
    std::string text;                      // as the definition names the model
    fs::path file;                         // where the model lies; none for a value
    const char* input_line;                // the line of "maginv3d.inp" that names it
    std::size_t values = 0, per_line = 1;  // what the file holds
  } models[] = {
      {"Initial model: ", "start.sus", scratch / "defs" / "start.sus", "start.sus", ridge_cells},
      {"Reference model: ", elsewhere + "/ref.sus", scratch / "elsewhere" / "ref.sus", "ref.sus",
       ridge_cells, 6},
      {"Weighting model: ", "weights.sus", scratch / "defs" / "weights.sus", "weights.sus",
       ridge_weights},
      // A lower and an upper bound a cell.
      {"Model Bounds: ", elsewhere + "/lower.sus", scratch / "elsewhere" / "lower.sus", "lower.sus",
       2 * ridge_cells, 2},
      {"Model Upper Bounds: ", "0.5", {}, "VALUE 0.5"},
  };
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& m : models) {
    lines.emplace_back(m.key, m.text);
    if (!m.file.empty()) write_file(m.file, model_text(m.values, m.per_line));
  }
  write_definition_with_models(scratch / "defs", lines);
  // An earlier copy of a model's name in the folder is replaced.
  fs::create_directories(scratch / "runs" / "ridge");
  write_file(scratch / "runs" / "ridge" / "start.sus", "an earlier start\n");

  const auto result = run_program(program_path("kestrel_create"),
                                  {"defs/ridge_mag.inp", "runs", "ridge"}, {}, scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const fs::path folder = scratch / "runs" / "ridge";
  const std::string input = read_file(folder / "maginv3d.inp");
  // The V5 input's model lines: initial, reference, "null", lower and upper bound.
  EXPECT_NE(input.find("\r\nstart.sus\r\nref.sus\r\nnull\r\nlower.sus\r\nVALUE 0.5\r\n"),
            std::string::npos)
      << input;
  for (const auto& m : models) {
    SCOPED_TRACE(m.key);
    const std::string line = std::string("\r\n") + m.input_line + "\r\n";
    EXPECT_NE(input.find(line), std::string::npos) << input;
    if (m.file.empty()) continue;
    // Opened from the folder the inversion runs in, by the name the input gives.
    ASSERT_TRUE(fs::is_regular_file(folder / m.input_line));
    EXPECT_EQ(read_file(folder / m.input_line), read_file(m.file));
  }
  EXPECT_FALSE(fs::exists(folder / "0.5"));

  // A model that is the folder's own file already stays as it is ("Update Parameters").
  const std::string own = (fs::canonical(folder) / "start.sus").string();
  write_definition_with_models(scratch / "defs", {{"Initial model: ", own}});
  const auto update = run_program(program_path("kestrel_create"),
                                  {"defs/ridge_mag.inp", "runs", "ridge", "1"}, {}, scratch.path());
  ASSERT_EQ(update.exit_code, 0) << update.out << update.err;
  EXPECT_EQ(read_file(folder / "start.sus"), read_file(scratch / "defs" / "start.sus"));
  EXPECT_NE(read_file(folder / "maginv3d.inp").find("\r\nstart.sus\r\n"), std::string::npos);

  // A variation runs in its own folder and gets its own copy.
  const auto variation =
      run_program(program_path("kestrel_create"),
                  {"defs/ridge_mag.inp", "runs/ridge", "alpha", "2"}, {}, scratch.path());
  ASSERT_EQ(variation.exit_code, 0) << variation.out << variation.err;
  EXPECT_EQ(read_file(folder / "alpha" / "start.sus"), read_file(scratch / "defs" / "start.sus"));
  EXPECT_NE(read_file(folder / "alpha" / "maginv3d.inp").find("\r\nstart.sus\r\n"),
            std::string::npos);
}

// Two model files of one name from two places, or a model of the name of a file the
// Create writes itself, cannot both stand in the inversion folder: the Create refuses
// before it writes, naming them.
TEST(KestrelCreate, RefusesModelsThatCannotStandInTheFolderUnderTheirNames) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> models;
    const char* message;
  } cases[] = {
      {"two files of one name",
       {{"Initial model: ", "a/start.sus"}, {"Reference model: ", "b/start.sus"}},
       "The reference model file b/start.sus cannot be copied into the inversion folder: the "
       "initial model file a/start.sus has the same name there; give one of them another "
       "name\n"},
      {"the name of the new model",
       {{"Initial model: ", "a/model.sus"}},
       "The initial model file a/model.sus cannot be copied into the inversion folder, which "
       "gets a file model.sus of its own: give the model another name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    for (const char* file : {"a/start.sus", "b/start.sus", "a/model.sus"}) {
      fs::create_directories((scratch / file).parent_path());
      write_file(scratch / file, " 1.0\n");
    }
    fs::copy(examples / "magnetic", scratch / "defs");
    write_definition_with_models(scratch / "defs", c.models);
    const auto result = run_program(program_path("kestrel_create"),
                                    {"defs/ridge_mag.inp", ".", "ridge"}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(scratch / "ridge"));
    EXPECT_FALSE(fs::exists(scratch / "inversion.inp"));
  }
}

// A model file the inversion would read into the wrong cells, or fail on, is refused before
// anything is written, naming the file, its count and the mesh's: the example's mesh has
// 11,700 cells and 45,120 weights.
TEST(KestrelCreate, RefusesModelsOfAnotherMesh) {
  const struct {
    const char* key;
    std::string text;  // what the file holds
    const char* message;
  } cases[] = {
      {"Initial model: ", model_text(ridge_cells - 10),
       "The initial model file model.txt holds 11690 values where the mesh has 11700 cells: it "
       "is a model of another mesh\n"},
      {"Initial model: ", model_text(ridge_cells + 1),
       "The initial model file model.txt holds 11701 values where the mesh has 11700 cells: it "
       "is a model of another mesh\n"},
      {"Initial model: ", model_text(ridge_cells + 2, 6),
       "The initial model file model.txt holds 11702 values where the mesh has 11700 cells: it "
       "is a model of another mesh\n"},
      {"Reference model: ", model_text(1),
       "The reference model file model.txt holds 1 value where the mesh has 11700 cells: it is "
       "a model of another mesh\n"},
      {"Model Bounds: ", model_text(2 * ridge_cells + 2, 2),
       "The bounds model file model.txt holds 23402 values where the mesh has 11700 cells (a "
       "bound a cell, or a lower and an upper one: 11700 or 23400 values): it is a model of "
       "another mesh\n"},
      {"Weighting model: ", model_text(ridge_cells),
       "The weighting model file model.txt holds 11700 values where the weights of the mesh's "
       "cells and of the faces between them are 45120: it is a model of another mesh\n"},
      {"Model Upper Bounds: ", " 0.1\n 0.2\n inf\n" + model_text(ridge_cells),
       "The upper bounds model file model.txt cannot be read: line 3: 'inf' is not a finite "
       "number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchFolder scratch;
    fs::copy(examples / "magnetic", scratch / "defs");
    write_file(scratch / "model.txt", c.text);
    write_definition_with_models(scratch / "defs", {{c.key, "model.txt"}});
    const auto before = test::folder_tree(scratch.path());
    const auto result = run_program(program_path("kestrel_create"),
                                    {"defs/ridge_mag.inp", ".", "ridge"}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    // The checks take a bounds model by its whole path.
    std::string out = result.out;
    const std::string whole = (fs::canonical(scratch.path()) / "model.txt").string();
    if (const auto at = out.find(whole); at != std::string::npos)
      out.replace(at, whole.size(), "model.txt");
    EXPECT_TRUE(out.ends_with(c.message)) << result.out;
    EXPECT_EQ(changed(before, test::folder_tree(scratch.path())), std::set<std::string>{});
  }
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
  if (!fs::exists(scratch / "magnetic")) fs::copy(examples / "magnetic", scratch / "magnetic");
  const fs::path definition = scratch / "magnetic" / "ridge_mag.inp";
  std::string text = read_file(definition);
  const auto at = text.find(key);
  text.replace(at, text.find("\r\n", at) - at, line);
  write_file(definition, text);
  return definition;
}

// Replaces line `number` (from 1) of a file.
void replace_line(const fs::path& file, int number, std::string_view line) {
  std::string text = read_file(file);
  std::size_t at = 0;
  for (int i = 1; i < number; ++i) at = text.find('\n', at) + 1;
  text.replace(at, text.find_first_of("\r\n", at) - at, line);
  write_file(file, text);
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
    // The folder the run made is gone, and the definition it saved; in one that was there,
    // only what was there stays.
    EXPECT_EQ(file_names(scratch / "runs"), (std::set<std::string>{"old"}));
    EXPECT_EQ(file_names(scratch / "runs" / "old"), (std::set<std::string>{"keep.txt"}));
  }
}

// A Create that fails or is stopped removes the folders it made for the run once they are
// empty, the chosen folder and the new folders above it too; a folder that was there stays,
// empty or not.
TEST(KestrelCreate, AFailedOrStoppedRunRemovesTheFoldersItMade) {
  const struct {
    const char* name;
    const char* definition_line;  // replaces the line of its key, when given
    const char* data_line;        // line 3 of the data file, when given
    const char* moment;           // the stop signal's moment, when one is sent
  } cases[] = {
      {"a refused definition", "Obs data file  : missing.csv", nullptr, nullptr},
      {"a reading of 1e39", nullptr, "500100,7000000,61.0,1e39", nullptr},
      {"SIGTERM", nullptr, nullptr, "rename:/mesh:15"},
  };
  for (const auto& c : cases) {
    for (const char* chosen : {"new/deeper/runs", "old", "old/runs"}) {
      SCOPED_TRACE(std::string(c.name) + " into " + chosen);
      ScratchFolder scratch;
      fs::copy(examples / "magnetic", scratch / "magnetic");
      fs::path definition = scratch / "magnetic" / "ridge_mag.inp";
      if (c.definition_line)
        definition = changed_example(scratch, "Obs data file", c.definition_line);
      if (c.data_line) replace_line(scratch / "magnetic" / "ridge_mag.csv", 3, c.data_line);
      fs::create_directory(scratch / "old");
      const std::vector<std::string> arguments{definition.string(), chosen, "ridge"};
      const auto result =
          c.moment ? run_program_signalled(c.moment, program_path("kestrel_create"), arguments, {},
                                           scratch.path())
                   : run_program(program_path("kestrel_create"), arguments, {}, scratch.path());
      if (c.moment)
        EXPECT_EQ(result.signal, SIGTERM) << result.out << result.err;
      else
        EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
      EXPECT_EQ(result.out.find("Output complete"), std::string::npos) << result.out;
      EXPECT_EQ(file_names(scratch.path()), (std::set<std::string>{"magnetic", "old"}));
      EXPECT_EQ(file_names(scratch / "old"), std::set<std::string>{});
    }
  }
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
  const auto before = test::folder_tree(scratch / "runs" / "old");
  for (const char* name : {"ridge", "old"}) {
    SCOPED_TRACE(name);
    const std::string command = "ulimit -f 16; exec '" + program_path("kestrel_create").string() +
                                "' '" + definition + "' runs " + name;
    const auto result = run_program("/bin/sh", {"-c", command}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("An error occured while writing the model file: cannot write '" +
                              (fs::canonical(scratch / "runs") / name / "model.sus").string() +
                              "': File too large\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(file_names(scratch / "runs"), (std::set<std::string>{"inversion.inp", "old"}));
    EXPECT_EQ(changed(before, test::folder_tree(scratch / "runs" / "old")),
              std::set<std::string>{});
    EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
  }
}

// Runs the magnetic example into "runs/ridge": the finished folder a re-run starts from.
testing::AssertionResult created_ridge(const ScratchFolder& scratch) {
  const auto result = run_program(
      program_path("kestrel_create"),
      {(examples / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge"}, {}, scratch.path());
  if (result.exit_code == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "kestrel_create ended with " << result.exit_code << "\n"
                                     << result.err;
}

// Update Parameters and the variations write inputs that name the mesh (and the matrix and
// data made on it) of the folder they write into or build on: a definition of 25 m cells
// against a folder of 50 m cells is refused before anything is written, naming both
// meshes, and so is a folder without a mesh.
TEST(KestrelCreate, UpdatesAndVariationsRefuseADefinitionOfAnotherMesh) {
  ScratchFolder scratch;
  ASSERT_TRUE(created_ridge(scratch));
  fs::copy(examples / "magnetic", scratch / "magnetic");
  const fs::path definition = scratch / "magnetic" / "ridge_mag.inp";
  replace_line(definition, 5, "X Range: 499900.000000 501100.0000000 25.0000000 48.0000000");
  replace_line(definition, 6, "Y Range: 6999900.000000 7001100.0000000 25.0000000 48.0000000");
  fs::create_directories(scratch / "runs" / "empty");
  const std::string ridge = fs::canonical(scratch / "runs" / "ridge").string();
  const std::string empty = fs::canonical(scratch / "runs" / "empty").string();
  const std::string other =
      ridge +
      "/mesh has 30 x 30 x 13 cells over x 499550 to 501450, y 6999550 to 7001450 and "
      "z 0 to -850, this definition 54 x 54 x 13 cells over x 499725 to 501275, y "
      "6999725 to 7001275 and z 0 to -850. ";
  const std::string update =
      "Update Parameters writes no mesh, model or data; use Create Inversion to write them "
      "for this mesh\n";
  const std::string variation =
      "A variation takes that inversion's mesh and sensitivity matrix; create an inversion for "
      "this mesh instead\n";
  const struct {
    std::vector<std::string> arguments;  // after the definition
    std::string message;
  } cases[] = {
      {{"runs", "ridge", "1"},
       "The folder " + ridge + " does not hold the mesh of this definition: " + other + update},
      {{"runs/ridge", "alpha", "2"},
       "The inversion " + ridge +
           " that the variation builds on does not hold the mesh of this definition: " + other +
           variation},
      {{"runs/ridge", "alpha", "3"},
       "The inversion " + ridge +
           " that the variation builds on does not hold the mesh of this definition: " + other +
           variation},
      {{"runs", "empty", "1"},
       "The folder " + empty + " does not hold the mesh of this definition: " + empty +
           "/mesh is missing. " + update},
      {{"runs/empty", "alpha", "3"},
       "The inversion " + empty +
           " that the variation builds on does not hold the mesh of this definition: " + empty +
           "/mesh is missing. " + variation},
  };
  const auto before = test::folder_tree(scratch.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
    std::vector<std::string> arguments{definition.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run_program(program_path("kestrel_create"), arguments, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    EXPECT_EQ(changed(before, test::folder_tree(scratch.path())), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(scratch / "runs" / "ridge" / "alpha"));
    EXPECT_FALSE(fs::exists(scratch / "runs" / "empty" / "alpha"));
  }
  // A folder mesh whose origin an earlier writer put a tenth of a millimetre off holds the
  // same cells: the update goes on.
  replace_line(scratch / "runs" / "ridge" / "mesh", 2, " 499549.99992  6999549.99992  0");
  const auto result =
      run_program(program_path("kestrel_create"),
                  {(examples / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge", "1"}, {},
                  scratch.path());
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
}

// Copies the magnetic example's definition to `definition`, its data named where the
// example's folder holds them, as the run of the folder it updates resolved them.
void copy_ridge_definition_naming_its_data(const fs::path& definition) {
  fs::copy_file(examples / "magnetic" / "ridge_mag.inp", definition,
                fs::copy_options::overwrite_existing);
  replace_line(definition, 20,
               "Obs data file  : " + (examples / "magnetic" / "ridge_mag.csv").string());
  replace_line(definition, 21,
               "Topo data file : " + (examples / "magnetic" / "ridge_topo.csv").string());
}

// Update Parameters and a variation without Update Data Files keep the data the folder's
// run made under the data settings of the definition it saved there: a definition whose
// errors, or field, differ is refused before anything is written, naming both lines; a
// variation that writes its data anew goes on, and so does an update of other settings.
TEST(KestrelCreate, UpdatesThatKeepTheDataRefuseOtherDataSettings) {
  ScratchFolder scratch;
  ASSERT_TRUE(created_ridge(scratch));
  const fs::path definition = scratch / "ridge_mag.inp";
  fs::copy_file(examples / "magnetic" / "ridge_mag.inp", definition);
  const std::string ridge = fs::canonical(scratch / "runs" / "ridge").string();
  const std::string update =
      ". Update Parameters writes no data; use Create Inversion to write them under these "
      "settings\n";
  const std::string variation =
      ". A variation without Update Data Files takes that inversion's data; choose Update Data "
      "Files to write them under these settings\n";
  const std::string errors =
      "'Error percent and floor:  0  1' where this definition gives "
      "'Error percent and floor:  5  2'";
  const struct {
    int line;
    std::string text;
    std::vector<std::string> arguments;  // after the definition
    std::string message;                 // empty: the run goes on
  } cases[] = {
      {31,
       "Error percent and floor:  5  2",
       {"runs", "ridge", "1"},
       "The data files in " + ridge + " were made under other data settings: " + ridge +
           "/ridge.inp holds " + errors + update},
      {31,
       "Error percent and floor:  5  2",
       {"runs/ridge", "alpha", "2"},
       "The data files of the inversion " + ridge +
           " that the variation builds on were made under other data settings: " + ridge +
           "/ridge.inp holds " + errors + variation},
      {48,
       "Mag field: 70.00 12.00 55000.00",
       {"runs", "ridge", "1"},
       "The data files in " + ridge + " were made under other data settings: " + ridge +
           "/ridge.inp holds 'Mag field: 65.00 12.00 55000.00' where this definition gives 'Mag "
           "field: 70.00 12.00 55000.00'" +
           update},
      {31, "Error percent and floor:  5  2", {"runs/ridge", "beta", "3"}, ""},
      {13, "Trade-off parameter:  2", {"runs", "ridge", "1"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + c.arguments[2]);
    copy_ridge_definition_naming_its_data(definition);
    replace_line(definition, c.line, c.text);
    const auto before = test::folder_tree(scratch / "runs");
    std::vector<std::string> arguments{definition.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run_program(program_path("kestrel_create"), arguments, {}, scratch.path());
    if (c.message.empty()) {
      EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
      continue;
    }
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    EXPECT_EQ(changed(before, test::folder_tree(scratch / "runs")), std::set<std::string>{});
  }
}

// A variation with Update Data Files inverts its own data with its parent's sensitivity
// matrix: data of fewer stations, or of another field, are refused once written, naming both
// files, and nothing of the variation is left.
TEST(KestrelCreate, AVariationWithItsOwnDataKeepsItsParentsStationsAndField) {
  ScratchFolder scratch;
  ASSERT_TRUE(created_ridge(scratch));
  const std::string readings = read_file(examples / "magnetic" / "ridge_mag.csv");
  std::size_t end = 0;
  for (int i = 0; i < 40; ++i) end = readings.find('\n', end) + 1;
  write_file(scratch / "fewer.csv", readings.substr(0, end));
  const fs::path definition = scratch / "ridge_mag.inp";
  const std::string ridge = fs::canonical(scratch / "runs" / "ridge").string();
  const std::string lead =
      "The data of the variation are not those of the sensitivity matrix of "
      "the inversion " +
      ridge + " that it builds on: " + ridge + "/alpha/mag.obs line ";
  const std::string tail =
      ". A variation keeps that inversion's stations and field; create an inversion for these "
      "data instead\n";
  const struct {
    int line;
    std::string text;
    std::string message;
  } cases[] = {
      {20, "Obs data file  : " + (scratch / "fewer.csv").string(),
       lead + "3 holds '39' where " + ridge + "/mag.obs line 3 holds '121'" + tail},
      {48, "Mag field: 70.00 12.00 55000.00",
       lead + "1 holds '70.00 12.00 55000.00' where " + ridge +
           "/mag.obs line 1 holds '65.00 12.00 55000.00'" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    copy_ridge_definition_naming_its_data(definition);
    replace_line(definition, c.line, c.text);
    const auto before = test::folder_tree(scratch / "runs");
    const auto result =
        run_program(program_path("kestrel_create"),
                    {definition.string(), "runs/ridge", "alpha", "3"}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    EXPECT_EQ(changed(before, test::folder_tree(scratch / "runs")), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(scratch / "runs" / "ridge" / "alpha"));
  }
}

TEST(KestrelCreate, AFailedReRunKeepsTheFinishedFolderAndTheUsersNote) {
  ScratchFolder scratch;
  ASSERT_TRUE(created_ridge(scratch));
  const fs::path folder = scratch / "runs" / "ridge";
  write_file(folder / "note.txt", "mine");
  auto before = test::folder_tree(folder);
  before["note.txt"] = "mine, and more";
  // The re-run rewrites the definition, the inputs and the batch files, then fails on its
  // topography; meanwhile the user adds to a note in the folder.
  const fs::path failing = changed_example(scratch, "Topo data definitions",
                                           "Topo data definitions: 2 1 1 1 2 20000000");
  const std::string append = "printf ', and more' >> '" + (folder / "note.txt").string() + "'";
  const auto result = [&] {
    const ScopedEnvironment mid_run{{{"OSTREL_MID_RUN_COMMAND", append}}};
    return run_program_signalled("rename:run_inversion.bat:0", program_path("kestrel_create"),
                                 {failing.string(), "runs", "ridge"}, {}, scratch.path());
  }();
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("the z column 20000000 lies beyond"), std::string::npos) << result.out;
  EXPECT_EQ(changed(before, test::folder_tree(folder)), std::set<std::string>{});
  EXPECT_EQ(read_file(folder / "note.txt"), "mine, and more");
  // The definition saved in the working folder is the one of the run that wrote the folder.
  EXPECT_EQ(read_file(scratch / "runs" / "inversion.inp").find("20000000"), std::string::npos);
  EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
}

// A finished folder whose model and mesh are links to files kept elsewhere, run again with a
// definition that fails late: the links stay links to the same files, which keep their bytes.
TEST(KestrelCreate, AFailedReRunKeepsTheLinksItFound) {
  ScratchFolder scratch;
  ASSERT_TRUE(created_ridge(scratch));
  const fs::path folder = scratch / "runs" / "ridge", kept = scratch / "kept";
  fs::create_directory(kept);
  for (const char* name : {"model.sus", "mesh"}) {
    fs::rename(folder / name, kept / name);
    fs::create_symlink(kept / name, folder / name);
  }
  const fs::path failing = changed_example(scratch, "Topo data definitions",
                                           "Topo data definitions: 2 1 1 1 2 20000000");
  const auto before = test::folder_tree(scratch.path());
  const auto result = run_program(program_path("kestrel_create"),
                                  {failing.string(), "runs", "ridge"}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(changed(before, test::folder_tree(scratch.path())), std::set<std::string>{});
  for (const char* name : {"model.sus", "mesh"}) {
    ASSERT_TRUE(fs::is_symlink(folder / name)) << name;
    EXPECT_EQ(fs::read_symlink(folder / name), kept / name);
  }
}

// A folder named where the observed data file belongs is refused as a folder.
TEST(KestrelCreate, RefusesAFolderGivenAsTheDataFile) {
  ScratchFolder scratch;
  const fs::path definition =
      changed_example(scratch, "Obs data file", "Obs data file  : ridge_mag.csv.d");
  fs::create_directory(scratch / "magnetic" / "ridge_mag.csv.d");
  const auto result = run_program(program_path("kestrel_create"),
                                  {definition.string(), "runs", "ridge"}, {}, scratch.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("The Observed Data file named is a folder, not a file: " +
                            (scratch / "magnetic" / "ridge_mag.csv.d").string() + "\n"),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(scratch / "runs"));  // made for the run, and gone with it
}

// Values the inversion files cannot hold, from point files and grids: each run is refused
// with the file, its line or place and the value, and leaves no file with "inf" or "nan".
TEST(KestrelCreate, ValuesNoFileCanHoldAreRefusedWithTheirPlace) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> definition;  // lines replaced
    const char* data_line;   // line 3 of the data file, when replaced
    const char* topo_line;   // line 3 of the topography file, when replaced
    const char* grid_scale;  // "data.vrt": the grid data.ers with this scale
    std::string message;     // in the output, after the example's folder
  } cases[] = {
      {"a reading of 1e39",
       {},
       "500100,7000000,61.0,1e39",
       nullptr,
       nullptr,
       "ridge_mag.csv', line 3: column 4 holds 1e39, outside the range of a 32-bit real"},
      {"a reading of -1e308",
       {},
       "500100,7000000,61.0,-1e308",
       nullptr,
       nullptr,
       "ridge_mag.csv', line 3: column 4 holds -1e308, outside the range of a 32-bit real"},
      {"a reading scaled past the range",
       {{"Obs data scale value", "Obs data scale value: 10"}},
       "500100,7000000,61.0,3e38",
       nullptr,
       nullptr,
       "ridge_mag.csv', line 3: the reading 3E+38 becomes 3E+39 with the base value 55000 and "
       "the scale 10, outside the range of a 32-bit real"},
      {"an error past the range",
       {{"Error percent and floor", "Error percent and floor:  200  1"}},
       "500100,7000000,61.0,3e38",
       nullptr,
       nullptr,
       "An error occurred while writing the inversion data file: the error inf of the datum at x "
       "500100.5, y 7000001 lies outside the range of a 32-bit real"},
      {"a topography point of 1e39",
       {},
       nullptr,
       "499900,6999800,1e39",
       nullptr,
       "ridge_topo.csv', line 3: column 3 holds 1e39, outside the range of a 32-bit real"},
      {"a data grid of 3e38 scaled by 10",
       {{"Data file type", "Data file type: 1"},
        {"Obs data grid", "Obs data grid  : data.ers"},
        {"Obs data base value", "Obs data base value: 0"},
        {"Obs data scale value", "Obs data scale value: 10"}},
       nullptr,
       nullptr,
       nullptr,
       "data.ers': the reading 3E+38 at x 499925, y 6999925 becomes 3.00000000549776E+39 with "
       "the base value 0 and the scale 10, outside the range of a 32-bit real"},
      {"a data grid scaled by 1e300",
       {{"Data file type", "Data file type: 1"}, {"Obs data grid", "Obs data grid  : data.vrt"}},
       nullptr,
       nullptr,
       "1e300",
       "data.vrt' gives inf at x 499925, y 6999925"},
      {"a topography grid scaled by 1e300",
       {{"Topo data file", "Topo data file : data.vrt"}},
       nullptr,
       nullptr,
       "1e300",
       "data.vrt': its node in column 8, row 8 from the south-west holds inf, not a finite "
       "value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    fs::copy(examples / "magnetic", scratch / "magnetic");
    const fs::path folder = scratch / "magnetic";
    fs::path definition = folder / "ridge_mag.inp";
    for (const auto& [key, line] : c.definition) definition = changed_example(scratch, key, line);
    if (c.data_line) replace_line(folder / "ridge_mag.csv", 3, c.data_line);
    if (c.topo_line) replace_line(folder / "ridge_topo.csv", 3, c.topo_line);
    write_gdal_grid(folder, "data.ers", "ERS", 61, 61, 499000, 6999000, 50, 50,
                    std::vector<float>(61 * 61, 3e38f), -9999.0f);
    if (c.grid_scale)
      run_gdal("gdal_translate",
               {"-q", "-of", "VRT", "-a_scale", c.grid_scale, "data.ers", "data.vrt"}, folder);
    const auto result = run_program(program_path("kestrel_create"),
                                    {definition.string(), "runs", "ridge"}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Output complete"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(scratch / "runs"));  // made for the run, and gone with it
  }
}

// Rows of the point files whose fields are no numbers are left out and named: the progress
// lines give how many and the first of them, by its line; a topography point without an
// elevation is no ground at -1.0E32.
TEST(KestrelCreate, NamesTheRowsOfPointFilesThatHoldNoNumbers) {
  ScratchFolder scratch;
  fs::copy(examples / "magnetic", scratch / "magnetic");
  const fs::path folder = scratch / "magnetic";
  replace_line(folder / "ridge_mag.csv", 3, "abc,7000000,61.0,55001.19");
  replace_line(folder / "ridge_mag.csv", 5, "500300,7000000,63.0,abc");
  replace_line(folder / "ridge_topo.csv", 50, "500100,7000100,x");
  const auto result =
      run_program(program_path("kestrel_create"),
                  {(folder / "ridge_mag.inp").string(), "runs", "ridge"}, {}, scratch.path());
  ASSERT_EQ(result.exit_code, 0) << result.out;
  const std::string where = (folder / "").string();
  for (const std::string& line :
       {"Number of points with a field that is no number: 1, the first on line 50 of '" + where +
            "ridge_topo.csv', its column 3 holding \"x\", not a number\n",
        "Number of data read from file: 120\nNumber of records passed over: 1, the first on line "
        "3 of '" +
            where + "ridge_mag.csv', its column 1 holding \"abc\", not a number\n",
        std::string("Number of data without a value: 1, the first on line 5\n")})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  // Every elevation of the topography lies near the example's ground (18 to 30 m).
  const std::string topo = read_file(scratch / "runs" / "ridge" / "topo.dat");
  EXPECT_EQ(topo.find("-1"), std::string::npos) << topo.substr(0, 400);
}

// Stations whose reading is missing are counted alike whether they are dropped (no
// integration interval) or written without a value (an interval above 0).
TEST(KestrelCreate, CountsTheDataWithoutAValueWhateverTheIntegrationInterval) {
  long long written[2] = {0, 0};
  for (const int interval : {0, 1}) {
    SCOPED_TRACE(interval);
    ScratchFolder scratch;
    const fs::path definition =
        changed_example(scratch, "Number of Obs data per cell",
                        "Number of Obs data per cell: 1 " + std::to_string(interval) + ".0000");
    const fs::path csv = scratch / "magnetic" / "ridge_mag.csv";
    replace_line(csv, 5, "500300,7000000,63.0,*");
    replace_line(csv, 9, "500700,7000000,67.0,-99999");
    const auto result = run_program(program_path("kestrel_create"),
                                    {definition.string(), "runs", "ridge"}, {}, scratch.path());
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("Number of data without a value: 2, the first on line 5\n"),
              std::string::npos)
        << result.out;
    const std::string head = "Number of data written: ";
    const auto at = result.out.find(head);
    ASSERT_NE(at, std::string::npos) << result.out;
    written[interval] = std::stoll(result.out.substr(at + head.size()));
    // The two stations are written without a value only with an interval.
    const std::string obs = read_file(scratch / "runs" / "ridge" / "mag.obs");
    long long stars = 0;
    for (auto p = obs.find("             *"); p != std::string::npos;
         p = obs.find("             *", p + 1))
      ++stars;
    EXPECT_EQ(stars, interval > 0 ? 2 : 0);
  }
  EXPECT_EQ(written[1], written[0] + 2);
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

// A float GeoTIFF is read through a temporary grid; a refusal names the user's file. A DEM
// in degrees under the example's survey in metres gives both extents: its 10 x 10 pixels
// of 0.1 degree have their centres from 137.05 to 137.95 and -32.95 to -32.05; the mesh
// spans 499550 to 501450 (both axes) and its edge cells are 200 m wide.
TEST(KestrelCreate, AGeoTiffRefusedAfterItsConversionIsNamedByItsFile) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> definition;  // lines replaced
    std::vector<std::string> tiff;  // gdal_create's arguments after the type
    std::string message;            // <folder>: the example's folder
  } cases[] = {
      {"a topography in degrees",
       {{"Topo data file", "Topo data file : dem.tif"}},
       {"-outsize", "10", "10", "-burn", "100", "-a_srs", "EPSG:4326", "-a_ullr", "137", "-32",
        "138", "-33", "dem.tif"},
       "<folder>dem.tif' lies outside the mesh: its nodes span x 137.05 to 137.95, y -32.95 to "
       "-32.05, "
       "the mesh with a cell round it x 499350 to 501650, y 6999350 to 7001650, in map "
       "coordinates\n"},
      {"a data grid scaled past the range",
       {{"Data file type", "Data file type: 1"},
        {"Obs data grid", "Obs data grid  : data.tif"},
        {"Obs data base value", "Obs data base value: 0"},
        {"Obs data scale value", "Obs data scale value: 10"}},
       {"-outsize", "61", "61", "-burn", "3e38", "-a_ullr", "498975", "7002025", "502025",
        "6998975", "data.tif"},
       "<folder>data.tif': the reading 3E+38 at x 499925, y 6999925 becomes 3.00000000549776E+39 "
       "with "
       "the base value 0 and the scale 10, outside the range of a 32-bit real\n"},
      {"a data grid in degrees",
       {{"Data file type", "Data file type: 1"}, {"Obs data grid", "Obs data grid  : data.tif"}},
       {"-outsize", "10", "10", "-burn", "100", "-a_srs", "EPSG:4326", "-a_ullr", "137", "-32",
        "138", "-33", "data.tif"},
       "of the 576 points read from the data grid \"data.tif\", 576 had no value, 100 lay outside "
       "the data region of the mesh and 0 outside the topography; its nodes span x 137.05 to "
       "137.95, y -32.95 to -32.05, the data region x 499900 to 501100, y 6999900 to 7001100, in "
       "map coordinates\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    fs::path definition;
    for (const auto& [key, line] : c.definition) definition = changed_example(scratch, key, line);
    const fs::path folder = scratch / "magnetic";
    std::vector<std::string> arguments{"-q", "-of", "GTiff", "-ot", "Float32"};
    arguments.insert(arguments.end(), c.tiff.begin(), c.tiff.end());
    run_gdal("gdal_create", arguments, folder);
    const auto result = run_program(program_path("kestrel_create"),
                                    {definition.string(), "runs", "ridge"}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    std::string message = c.message;
    if (message.starts_with("<folder>")) message.replace(0, 8, (folder / "").string());
    EXPECT_NE(result.out.find(message), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("~VZ"), std::string::npos) << result.out;
  }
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
      const auto before = test::folder_tree(scratch / "runs");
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
      EXPECT_EQ(changed(before, test::folder_tree(scratch / "runs")), std::set<std::string>{})
          << name;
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
  const auto before = test::folder_tree(scratch / "ridge");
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
    EXPECT_EQ(changed(before, test::folder_tree(scratch / "ridge")), std::set<std::string>{});
    EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
  }
}

// Two runs into one folder at once, from one working folder: a good one and one that fails
// late (the last reading of its data is more than a 32-bit real holds). Whichever comes
// first, the other waits for it, saying so; the failed one undoes only its own work; the
// folder ends as a run alone writes it, and the definition saved in the working folder is
// the good run's.
TEST(KestrelCreate, TwoRunsIntoOneFolderTakeTurnsAndAFailedOneUndoesOnlyItsOwn) {
  for (const bool failing_first : {true, false}) {
    SCOPED_TRACE(failing_first ? "the failing run first" : "the good run first");
    ScratchFolder scratch;
    fs::copy(examples / "magnetic", scratch / "magnetic");
    fs::copy(examples / "magnetic", scratch / "failing");
    replace_line(scratch / "failing" / "ridge_mag.csv", 122, "501000,7001000,65.0,1e39");
    const ProgramCall good{program_path("kestrel_create"),
                           {(scratch / "magnetic" / "ridge_mag.inp").string(), "runs", "ridge"}};
    const ProgramCall failing{program_path("kestrel_create"),
                              {(scratch / "failing" / "ridge_mag.inp").string(), "runs", "ridge"}};
    ASSERT_EQ(run_program(good.program, {good.arguments[0], "alone", "ridge"}, {}, scratch.path())
                  .exit_code,
              0);

    const auto race = run_second_while_first_held(
        "rename:run_inversion.bat", failing_first ? failing : good, failing_first ? good : failing,
        "Waiting for the other run", scratch.path());
    const ProgramResult& good_run = failing_first ? race.second : race.first;
    const ProgramResult& failed_run = failing_first ? race.first : race.second;
    EXPECT_TRUE(race.first_paused);
    EXPECT_TRUE(race.second_waited) << race.second.out;
    EXPECT_NE(
        race.second.out.find("Waiting for the other run that writes the folder " +
                             (fs::canonical(scratch / "runs") / "ridge").string() + " to end\n"),
        std::string::npos)
        << race.second.out;
    EXPECT_EQ(good_run.exit_code, 0) << good_run.out << good_run.err;
    EXPECT_NE(good_run.out.find("Output complete"), std::string::npos);
    EXPECT_EQ(failed_run.exit_code, 1) << failed_run.out << failed_run.err;
    EXPECT_NE(failed_run.out.find("outside the range of a 32-bit real"), std::string::npos)
        << failed_run.out;

    auto written = test::folder_tree(scratch / "runs" / "ridge");
    const auto alone = test::folder_tree(scratch / "alone" / "ridge");
    EXPECT_EQ(changed(alone, written), std::set<std::string>{});
    EXPECT_EQ(read_file(scratch / "runs" / "inversion.inp"),
              read_file(scratch / "alone" / "inversion.inp"));
    EXPECT_EQ(temporaries_left(scratch.path()), std::set<std::string>{});
  }
}

// The window refuses a folder that another run writes, naming it, and writes nothing.
TEST(KestrelWindowCreate, RefusesAFolderThatAnotherRunWrites) {
  ScratchFolder scratch;
  const std::string definition = (examples / "magnetic" / "ridge_mag.inp").string();
  fs::create_directory(scratch / "ridge");
  const FolderHold other = FolderHold::try_take(scratch / "ridge");
  ASSERT_TRUE(other.held());
  const auto result = run_program(program_path("kestrel_window_create"), {definition, ".", "ridge"},
                                  {}, scratch.path());
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("The folder " + (fs::canonical(scratch.path()) / "ridge").string() +
                            " is being written by another run; create the inversion once that "
                            "run has ended\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(test::folder_tree(scratch.path()),
            (std::map<std::string, std::string>{{"ridge", "/"}}));
}

// Paths the system refuses end the run with a message that names the path and the cause,
// never by abort, in the headless road and in the window alike.
TEST(KestrelCreate, PathsTheSystemRefusesEndTheRunWithTheirCause) {
  ScratchFolder scratch;
  const std::string definition = (examples / "magnetic" / "ridge_mag.inp").string();
  std::string deep;  // longer than any path may be
  for (int i = 0; i < 22; ++i) deep += std::string(200, 'd') + "/";
  const std::string long_name(300, 'n');  // longer than any file name may be
  const struct {
    const char* program;
    std::string folder, name;
  } cases[] = {
      {"kestrel_create", deep, "ridge"},
      {"kestrel_create", "runs", long_name},
      {"kestrel_window_create", ".", long_name},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.folder.substr(0, 20) + " " +
                 c.name.substr(0, 20));
    const auto result =
        run_program(program_path(c.program), {definition, c.folder, c.name}, {}, scratch.path());
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("File name too long"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.folder == deep ? std::string(200, 'd') : long_name),
              std::string::npos);
    EXPECT_EQ(result.out.find("Output complete"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(scratch / std::string(200, 'd')));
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

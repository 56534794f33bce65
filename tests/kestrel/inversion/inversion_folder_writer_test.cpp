// Inversion folders written from fixture definitions, compared byte for byte with files
// worked out by hand. "@FOLDER@" in an expected file stands for the folder the run was
// made in.
#include "kestrel/writer/inversion_folder_writer.h"

#include <algorithm>
#include <set>

#include "common/recording_file_dialogs.h"
#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "kestrel/inversion/create_road.h"
#include "support/test_support.h"
#include "tests/kestrel/writer_fixture_models.h"

namespace ostrel::kestrel {
namespace {

namespace fs = std::filesystem;
using ostrel::test::data_path;
using ostrel::test::read_file;
using ostrel::test::ScratchFolder;
using ostrel::test::write_file;

struct folder_case {
  std::string name;
  output_mode mode;
  std::vector<std::string> model_files;    // files the definition names, made in the folder
  std::vector<std::string> warnings = {};  // messages before "Output complete"
};

std::ostream& operator<<(std::ostream& out, const folder_case& c) { return out << c.name; }

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Takes the road from a definition file with every file dialog cancelled.
int run_create_road(const create_road_request& request, Prompt& prompt, Progress& progress) {
  RecordingFileDialogs dialogs;
  RelocationMemory memory;
  return create_inversion_from_definition(fs::current_path(), request, prompt, progress,
                                          {dialogs, memory});
}

std::set<std::string> file_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

constexpr const char* kOnlyThreeData = "Warning: The number of inversion data defined is only 3";

class WrittenFolder : public ::testing::TestWithParam<folder_case> {};

TEST_P(WrittenFolder, MatchesTheHandCheckedFiles) {
  const folder_case& c = GetParam();
  ScratchFolder scratch;
  for (const auto& name : c.model_files)
    write_file(scratch / name, ostrel::test::writer_fixture_model(name));
  // An update writes into a finished inversion folder, a variation into a folder of one: the
  // mesh they build on is there.
  if (c.mode == output_mode::update) {
    fs::create_directory(scratch / "inv");
    write_file(scratch / "inv" / "mesh", ostrel::test::writer_fixture_mesh());
  }
  if (c.mode >= output_mode::variation)
    write_file(scratch / "mesh", ostrel::test::writer_fixture_mesh());
  RecordingPrompt prompt;
  RecordingProgress progress;
  const fs::path fixture = data_path("kestrel/writer") / c.name;
  ASSERT_EQ(run_create_road({fixture / "definition.inp", scratch.path(), "inv", c.mode}, prompt,
                            progress),
            0)
      << prompt.last_text();
  std::vector<std::string> messages = c.warnings;
  messages.push_back("Output complete: " + fs::canonical(scratch / "inv").string());
  EXPECT_EQ(prompt.texts(), messages);

  const std::string here = fs::canonical(scratch.path()).string();
  const fs::path written = scratch / "inv";
  std::set<std::string> expected_names{"inv.inp"};
  if (c.mode == output_mode::update) expected_names.insert("mesh");
  for (const auto& entry : fs::directory_iterator(fixture / "expected")) {
    const std::string name = entry.path().filename();
    expected_names.insert(name);
    ASSERT_TRUE(fs::exists(written / name)) << name;
    EXPECT_EQ(read_file(written / name), replace_all(read_file(entry.path()), "@FOLDER@", here))
        << name;
  }
  EXPECT_EQ(file_names(written), expected_names);
  EXPECT_TRUE(fs::exists(scratch / "inversion.inp"));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, WrittenFolder,
    ::testing::Values(
        folder_case{"mag_v3", output_mode::create, {}, {kOnlyThreeData}},
        folder_case{"mag_v4", output_mode::update, {"reference.sus", "bounds.sus", "rocks.txt"}},
        folder_case{"mag_v5", output_mode::update, {"init.sus", "upper.sus", "weights.dat"}},
        folder_case{"grav_v2", output_mode::update, {"ref.den", "wdepth.den"}},
        folder_case{"grav_v3", output_mode::update, {"ref.den", "rocks.txt"}},
        folder_case{"grav_v5", output_mode::update, {}},
        folder_case{"corvex", output_mode::update, {}},
        folder_case{"corvex_vmi", output_mode::update, {}},
        folder_case{"mag_v3_variation", output_mode::variation, {}},
        folder_case{"grav_v5_update_data",
                    output_mode::variation_with_data,
                    {"init.den", "upper.den"},
                    {kOnlyThreeData}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::kestrel

namespace ostrel::kestrel {
namespace {

class FailedRun : public ::testing::Test {
 protected:
  int run(output_mode mode) {
    const fs::path definition = data_path("kestrel/writer/mag_v3/definition.inp");
    return run_create_road({definition, scratch.path(), "inv", mode}, prompt, progress);
  }
  ScratchFolder scratch;
  RecordingPrompt prompt;
  RecordingProgress progress;
};

TEST_F(FailedRun, EndsWithOneMessageAndRemovesWhatItWrote) {
  fs::create_directories(scratch / "inv" / "maginv3d.inp");  // a file that cannot be written
  write_file(scratch / "inv" / "mesh", ostrel::test::writer_fixture_mesh());
  EXPECT_EQ(run(output_mode::update), -1);
  ASSERT_EQ(prompt.texts().size(), 1u);
  EXPECT_TRUE(
      prompt.last_text().starts_with("An error occurred while generating the inversion files: "))
      << prompt.last_text();
  // The inputs written before the failure and the definition's copy are gone; what was
  // there before the run stays.
  EXPECT_FALSE(fs::exists(scratch / "inv" / "magsen3d.inp"));
  EXPECT_FALSE(fs::exists(scratch / "inv" / "inv.inp"));
  EXPECT_FALSE(fs::exists(scratch / "inv" / "run_inversion.bat"));
  EXPECT_TRUE(fs::is_directory(scratch / "inv" / "maginv3d.inp"));
  EXPECT_FALSE(progress.busy);
}

TEST_F(FailedRun, FollowsTheMessageOfAWriterThatFailed) {
  const fs::path definition = scratch / "bad_weights.inp";
  std::string text = read_file(data_path("kestrel/writer/mag_v3/definition.inp"));
  const auto at = text.find("Smoothness weighting: 1 2,1");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 27, "Smoothness weighting: 1 4,x");
  write_file(definition, text);
  write_file(scratch / "data.csv", read_file(data_path("kestrel/writer/data.csv")));
  EXPECT_EQ(
      run_create_road({definition, scratch.path(), "inv", output_mode::create}, prompt, progress),
      -1);
  // The writer's own message names the cause and ends the run: no second, empty one.
  EXPECT_EQ(prompt.texts(),
            (std::vector<std::string>{"The weighting definitions are not valid for weight 2"}));
  EXPECT_FALSE(fs::exists(scratch / "inv"));  // made by the run, removed with what it held
  EXPECT_FALSE(fs::exists(scratch / "inversion.inp"));  // so is the definition it saved
}

// A writer deep in the road that fails, its file's place taken by a folder the user keeps
// there, ends the run with its own message, shown once and as it said it (after the
// warning of the data read, for the files written once they are read), and the inversion
// folder is left as it was.
TEST_F(FailedRun, AWriterDeepInTheRoadEndsItWithItsOwnMessageShownOnce) {
  const struct {
    const char* file;
    const char* head;
    bool after_data;
  } cases[] = {
      {"w.dat", "An error occurred while setting up the weighting matrix: ", false},
      {"mesh", "An error occurred while writing the mesh file: ", false},
      {"model.sus", "An error occured while writing the model file: ", false},
      {"mag.obs", "An error occurred while writing the inversion data file: ", true},
      {"topo.dat", "An error occurred while writing the topo file: ", true},
  };
  std::string text = read_file(data_path("kestrel/writer/mag_v3/definition.inp"));
  text.replace(text.find("Topo type: 1"), 12, "Topo type: 0");
  write_file(scratch / "topo_used.inp", text);
  for (const char* name : {"data.csv", "topo.csv"})
    write_file(scratch / name, read_file(data_path("kestrel/writer") / name));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path inv = scratch / "inv";
    fs::remove_all(inv);
    fs::create_directories(inv / c.file / "kept");
    prompt.clear();
    EXPECT_EQ(
        run_create_road({scratch / "topo_used.inp", scratch.path(), "inv", output_mode::create},
                        prompt, progress),
        -1);
    std::vector<std::string> messages = prompt.texts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.end() - 1),
              c.after_data ? std::vector<std::string>{kOnlyThreeData} : std::vector<std::string>{});
    EXPECT_TRUE(prompt.last_text().starts_with(c.head)) << prompt.last_text();
    EXPECT_NE(prompt.last_text().find((fs::canonical(inv) / c.file).string()), std::string::npos)
        << prompt.last_text();
    EXPECT_EQ(file_names(inv), std::set<std::string>{c.file});
    EXPECT_EQ(file_names(inv / c.file), std::set<std::string>{"kept"});
    EXPECT_FALSE(progress.busy);
  }
}

}  // namespace
}  // namespace ostrel::kestrel

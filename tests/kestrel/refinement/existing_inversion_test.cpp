// Reading the existing inversion through the File menu's two commands.
#include "kestrel/refinement/existing_inversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/recording_file_dialogs.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// The existing inversion's files, copied: reading the model writes its topography beside it.
struct Menus {
  // Declared before the file members so the scratch folder exists when their initializers call
  // copy(), since members are constructed in declaration order.
  test::ScratchFolder scratch;
  const std::string mesh_file = copy("old_mesh");
  const std::string model_file = copy("old_model.sus");
  inversion_mesh mesh;
  inversion_model model;
  RecordingFileDialogs dialogs;
  RecordingPrompt prompt;
  NullProgress progress;
  // Stays 0 until the callback given to menus sets it to 1, so the tests can tell whether
  // refinement mode was entered.
  int refinement_mode = 0;
  // Declared after every member it is given, so all of them are constructed before it.
  existing_inversion_menus menus{
      mesh, model, dialogs, prompt, progress, [this] { refinement_mode = 1; }, {}, false};

  // Copies one fixture file into the scratch folder and returns the copy's path. copy_file without
  // options reports an error if the target exists, so each name is copied once per Menus.
  std::string copy(const char* name) const {
    std::filesystem::copy_file(test::data_path("kestrel/refinement/fixture") / name,
                               scratch / name);
    return (scratch / name).string();
  }
};

TEST(ExistingInversion, ReadingTheMeshEntersRefinementMode) {
  Menus m;
  // The next dialog shown returns this path. With nothing queued the dialog counts as cancelled,
  // which is how the cancel cases below work.
  m.dialogs.queue_choice(m.mesh_file);
  ASSERT_EQ(menu_read_inversion_mesh_Click(m.menus), 0);
  EXPECT_EQ(m.dialogs.shown().at(0).request.title, "Select the mesh definition file");
  EXPECT_TRUE(m.mesh.mesh_loaded);
  EXPECT_EQ(m.mesh.nx, 10);
  EXPECT_EQ(m.refinement_mode, 1);
  EXPECT_TRUE(m.menus.read_model_enabled);
  EXPECT_EQ(m.prompt.texts(), std::vector<std::string>{"The mesh file has been loaded and "
                                                       "refinement mode is enabled"});

  m.prompt.clear();
  m.dialogs.queue_choice(m.model_file);
  // On failure, the last prompt text shows the reader's own message.
  ASSERT_EQ(menu_read_inversion_model_Click(m.menus), 0) << m.prompt.last_text();
  EXPECT_EQ(m.dialogs.shown().at(1).request.title, "Select the UBC model file");
  EXPECT_TRUE(m.model.model_loaded);
  EXPECT_EQ(m.model.model_values.size(), 600u);
  // The fixture model's first value is the unknown value.
  EXPECT_EQ(m.model.model_values[0], unknown_value);
}

TEST(ExistingInversion, CancelsAndRefusalsChangeNothing) {
  {
    Menus m;  // the mesh dialog cancelled
    EXPECT_EQ(menu_read_inversion_mesh_Click(m.menus), -1);
    EXPECT_FALSE(m.mesh.mesh_loaded);
    EXPECT_EQ(m.refinement_mode, 0);
    EXPECT_TRUE(m.prompt.entries().empty());
  }
  {
    Menus m;  // a mesh the reader refuses
    // A two-number file is enough for the mesh reader to refuse it.
    test::write_file(m.scratch / "bad.msh", "3 3\r\n");
    m.dialogs.queue_choice((m.scratch / "bad.msh").string());
    EXPECT_EQ(menu_read_inversion_mesh_Click(m.menus), -1);
    EXPECT_FALSE(m.menus.read_model_enabled);
    EXPECT_EQ(m.refinement_mode, 0);
  }
  {
    Menus m;  // the model without a mesh
    EXPECT_EQ(menu_read_inversion_model_Click(m.menus), -1);
    EXPECT_EQ(m.prompt.texts(), std::vector<std::string>{"No mesh file has been specified"});
    EXPECT_TRUE(m.dialogs.shown().empty());
    m.prompt.clear();
    // A path is set without loading, so the model command finds the missing file before it shows
    // any dialog.
    m.mesh.mesh_path = "/no/such/mesh";
    EXPECT_EQ(menu_read_inversion_model_Click(m.menus), -1);
    EXPECT_EQ(m.prompt.texts(), std::vector<std::string>{"The specified mesh file does not exist"});
  }
  {
    Menus m;  // the model dialog cancelled
    // Loads the mesh without its dialog, so the model dialog is the only one shown; nothing is
    // queued, so it is cancelled.
    ASSERT_EQ(read_existing_mesh(m.mesh_file, m.mesh, m.model, m.prompt), 0);
    EXPECT_EQ(menu_read_inversion_model_Click(m.menus), -1);
    EXPECT_EQ(m.dialogs.shown().size(), 1u);
    EXPECT_FALSE(m.model.model_loaded);
  }
}

TEST(ExistingInversion, AModelOfAnotherMeshIsRefusedAndLeavesNothingBesideIt) {
  // The cases below edit the fixture's text. For example, text ending "a\r\nb\r\n" is searched
  // backwards from size - 3, which skips the final line end and finds the one after a, so the
  // substring keeps everything but the last value.
  const std::string values =
      test::read_file(test::data_path("kestrel/refinement/fixture") / "old_model.sus");
  const struct {
    const char* what;
    std::string text;
    std::string sentence;
  } cases[] = {
      {"a value short", values.substr(0, values.rfind("\r\n", values.size() - 3) + 2),
       "Unexpected end of file was encountered while reading the model file"},
      {"a value too many", values + " 1.00000E-02\r\n",
       " holds 601 values where the existing mesh has 600 cells: it is a model of another mesh"},
      {"twice the values", values + values,
       " holds 1200 values where the existing mesh has 600 cells: it is a model of another mesh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Menus m;
    const auto model = m.scratch / "other.sus";
    test::write_file(model, c.text);
    ASSERT_EQ(read_existing_mesh(m.mesh_file, m.mesh, m.model, m.prompt), 0);
    m.dialogs.queue_choice(model.string());
    EXPECT_EQ(menu_read_inversion_model_Click(m.menus), -1);
    EXPECT_FALSE(m.model.model_loaded);
    // Sentences that begin with a space follow the file's path. The end-of-file sentence stands
    // alone.
    const std::string expected =
        c.sentence.starts_with(" ")
            ? "The existing inversion model file " + model.string() + c.sentence
            : c.sentence;
    EXPECT_EQ(m.prompt.texts(), std::vector<std::string>{expected});
    // No topography of the model is written beside it.
    std::vector<std::string> files;
    // Lists the scratch folder and sorts the names, since directory_iterator gives no order. A
    // topography file written beside other.sus would make the list differ.
    for (const auto& entry : std::filesystem::directory_iterator(m.scratch.path()))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"old_mesh", "old_model.sus", "other.sus"}));
  }
}

}  // namespace
}  // namespace ostrel::kestrel

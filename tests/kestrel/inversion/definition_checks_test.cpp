// The definition checks, run through the create command: every refusal shows its one
// sentence and leaves the folder it was run in as it was. The mesh and tile sentences,
// which the mesh design reaches first through the command, are checked on the checks alone.
#include "kestrel/inversion/definition_checks.h"

#include <functional>
#include <limits>
#include <set>

#include "common/folders.h"
#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/mesh/mesh_box_loading.h"
#include "support/test_support.h"
#include "tests/kestrel/writer_fixture_models.h"

namespace ostrel::kestrel {
namespace {

namespace fs = std::filesystem;
using ostrel::test::data_path;
using ostrel::test::ScratchFolder;
using ostrel::test::write_file;

// A magnetic V3 definition on a 2 x 2 x 2 mesh that passes every check.
inversion_definition passing_definition() {
  // Built on the form's default parameters, so only the fields the checks read need setting here;
  // every refusal below changes one thing from this passing baseline.
  inversion_definition d;
  init_form_inversion_parameters(d);
  d.inversion_method = inversion_method::ubc_magnetic_v3;
  // Each axis spans 100 units at 50 per cell, which matches the count of 2 cells on x, y and z;
  // DefinitionChecks breaks exactly these ranges, sizes and counts to reach the mesh sentences.
  d.range_min = {0, 0, -100, -100};
  d.range_max = {100, 100, 0, 0};
  d.cell_size = {50, 50, 50, 1};
  d.cell_count = {2, 2, 2, 0};
  d.add_mesh_padding = 0;
  // Both files come from the test data folder and exist, so the existence checks pass until a row
  // replaces one with a missing name.
  d.data_files[observed_data_file] = data_path("kestrel/writer/data.csv").string();
  d.data_files[topography_data_file] = data_path("kestrel/writer/topo.csv").string();
  // Each pair holds the observed data file's setting first and the topography file's second, as
  // the rows that change index 0 or 1 show.
  d.first_data_line = {2, 2};
  d.names_line = {1, 1};
  d.read_step = {1, 1};
  d.x_column = {1, 1};
  d.y_column = {2, 2};
  d.z_column = {3, 3};
  // The mag readings sit in column 4, apart from the x, y and z columns 1 to 3, so the fields are
  // distinct until a row makes two of them share a column.
  d.data_columns = {4, 0, 0};
  d.obs_data_base_value = 0;
  d.obs_data_scale_value = 1;
  // A zero percent error passes while the floor is 1, so setting only the floor to 0 is enough to
  // reach the rule that the two cannot both be zero.
  d.error_percent = 0;
  d.error_floor = 1;
  d.mag_inclination = 65;
  d.mag_declination = 12;
  // The intensity must stay positive: a box text of "0" is refused.
  d.mag_intensity = 55000;
  return d;
}

using change = std::function<void(inversion_definition&, definition_box_texts&)>;

// One parameterised case: the sentence the prompt must show as its only text, the change that
// leads to it, and the folder name handed to the command.
struct refusal {
  std::string sentence;
  // May be empty: the first two rows change nothing and reach their refusal through the folder
  // name alone.
  change make;
  std::string name = "inv";  // the inversion folder's name
};
// Lets the test framework print a failing case as its sentence instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const refusal& r) { return out << r.sentence; }

class CreateCommandRefuses : public ::testing::TestWithParam<refusal> {
 protected:
  // Each test runs inside its own scratch folder, because the command resolves names such as
  // "start.sus" against the current folder.
  void SetUp() override {
    saved_ = current_folder();
    change_to_folder(scratch.path().string());
    // An existing file that the grid service below accepts, so the grid rows can name one present
    // grid and reach the check on the next slot.
    write_file(scratch / "grid.grd", "grid");
    // An existing file whose only fault is the blank in its name, so the row that names it is
    // refused by the name rule.
    write_file(scratch / "my ref.sus", " 1.00000E+00\r\n");
  }
  // Restores the saved folder before the scratch member is destroyed, so later tests never run in
  // a removed folder.
  void TearDown() override { change_to_folder(saved_); }

  // Runs the command on the definition and boxes with mesh boxes loaded from the definition.
  int create(inversion_definition& d, const definition_box_texts& boxes, std::string_view name,
             int button = create_button) {
    // The mesh boxes are loaded from a copy of the definition, so the mesh design below starts
    // from boxes that match the definition under test.
    inversion_definition loaded = d;
    load_mesh_boxes(loaded, d, mesh_boxes);
    // The mesh design shares the fixture's prompt, so a sentence from the mesh design lands in the
    // same record that the tests compare.
    mesh_design design{d, existing, mesh_boxes, state, prompt};
    // Progress goes to the recording object whose lines the run tests compare step by step.
    create_command command{design, model, progress, {}, {}, {}};
    // Only names ending in ".grd" count as grids here: "grid.grd" passes, while "data.csv" reaches
    // the sentence that its grid format could not be determined.
    command.services.is_grid_or_image = [](const std::string& path) {
      return path.ends_with(".grd");
    };
    // Returns the command's result: -1 for a refusal, 0 for a finished run. The name is passed as
    // given, so the first two rows test a blank name and one padded with spaces.
    return Command_create_inversion_Click(command, boxes, scratch.path().string(), name, button);
  }

  // Collects the names directly inside the scratch folder; comparing the set before and after a
  // run shows that a refusal created no folder or file there.
  std::set<std::string> folder_contents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
      names.insert(entry.path().filename());
    return names;
  }

  // A fresh folder per test, so files written by one case never satisfy an existence check in
  // another.
  ScratchFolder scratch;
  std::string saved_;
  // Filled by create from the definition on each call.
  mesh_tab_texts mesh_boxes;
  // Left empty, which stands for no existing inversion mesh in the command tests.
  inversion_mesh existing;
  inversion_model model;
  mesh_design_state state;
  // Records each text shown in order; the tests require exactly one text, so a refusal must not be
  // followed by any other message.
  RecordingPrompt prompt;
  // Records each progress line and the busy flag, which ReportsEachStepOfACreateRun checks is
  // cleared at the end.
  RecordingProgress progress;
};

// Each row starts from the passing baseline, applies its one change and expects the command to
// stop with that row's sentence and nothing written.
TEST_P(CreateCommandRefuses, WithItsSentenceAndWritesNothing) {
  inversion_definition d = passing_definition();
  definition_box_texts boxes = box_texts_of(d);
  // Rows without a change differ only in the folder name they pass.
  if (GetParam().make) GetParam().make(d, boxes);
  // Taken after the change, so only what the command itself creates counts against the refusal.
  const auto before = folder_contents();
  EXPECT_EQ(create(d, boxes, GetParam().name), -1);
  // A single expected text shows that the checks stop at the first fault they find.
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{GetParam().sentence});
  EXPECT_EQ(folder_contents(), before);
}

// Shorthands for the table.
change box(std::string definition_box_texts::*member, std::string text) {
  // Captures the member pointer and text by value, so the change stays valid after box returns.
  return [=](inversion_definition&, definition_box_texts& b) { b.*member = text; };
}
// Sets the definition first and then runs the optional further change, which lets the shorthands
// be chained, as in method(1, box(...)).
change with(std::function<void(inversion_definition&)> set, change then = {}) {
  return [=](inversion_definition& d, definition_box_texts& b) {
    set(d);
    if (then) then(d, b);
  };
}
// Turns the numeric code into a method through method_of before the rest of the change runs.
change method(int32_t code, change then = {}) {
  return with([code](inversion_definition& d) { d.inversion_method = method_of(code); }, then);
}
// Selects the Corvex method with a single data type in use; every later slot is -1, and a first
// slot of -1 leaves no type selected.
change corvex_type(int32_t first, change then = {}) {
  return method(
      code_of(inversion_method::corvex),
      with([first](inversion_definition& d) { d.obs_data_types = {first, -1, -1, -1, -1, -1}; },
           then));
}
// Data file type 1 switches the observed input to grids; the four slots from observed_data_grid
// hold the observed grid, the second and third observed grids and the sensor grid, in that order.
change grid_data(std::array<std::string, 4> grids) {
  return with([grids](inversion_definition& d) {
    d.data_file_type = 1;
    for (int i = 0; i < 4; ++i) d.data_files[observed_data_grid + i] = grids[i];
  });
}

using B = definition_box_texts;

// Each row holds one refusal, its sentence and the change that reaches it; cases are named
// Sentence followed by the row index, because sentences cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Checks, CreateCommandRefuses,
    ::testing::Values(
        refusal{"No output directory name has been specified", {}, " "},
        refusal{"The output directory name conflicts with the output file names", {}, " MagInv3d "},
        refusal{"The regional field base level is not numeric", box(&B::base_value, "abc")},
        refusal{"The field scale value is not numeric", box(&B::scale_value, "x")},
        refusal{"The field scale value cannot be 0", box(&B::scale_value, "0")},
        refusal{"The percent error field is not numeric", box(&B::error_percent, "1%")},
        refusal{"The percent error field must be positive", box(&B::error_percent, "-1")},
        refusal{"The error floor field is not numeric", box(&B::error_floor, "")},
        refusal{"The error floor field must be non-negative", box(&B::error_floor, "-0.5")},
        refusal{"The percent error and error floor fields cannot both be zero",
                box(&B::error_floor, "0")},
        refusal{"The observed data file must be specified",
                with([](inversion_definition& d) { d.data_files[0] = " "; })},
        refusal{"The specified observed data file does not exist",
                with([](inversion_definition& d) { d.data_files[0] = "missing.csv"; })},
        refusal{"The number of the first data line is not numeric",
                [](inversion_definition&, B& b) { b.first_data_line[0] = "two"; }},
        refusal{"The number of the first data line must be positive",
                [](inversion_definition&, B& b) { b.first_data_line[0] = "0"; }},
        refusal{"The X column location must be defined",
                with([](inversion_definition& d) { d.x_column[0] = 0; })},
        refusal{"The Y column location must be defined",
                with([](inversion_definition& d) { d.y_column[0] = 0; })},
        refusal{"The mag column location must be defined",
                with([](inversion_definition& d) { d.data_columns[0] = 0; })},
        refusal{"The nuber of values per cell is not numeric", box(&B::values_per_cell, "a")},
        refusal{"The nuber of values per cell must be non-negative",
                box(&B::values_per_cell, "-1")},
        refusal{"The integration interval is not numeric", box(&B::integration_interval, "a")},
        refusal{"The integration interval cannot be negative", box(&B::integration_interval, "-1")},
        refusal{"There are not enough distinct fields for the observed data file",
                with([](inversion_definition& d) {
                  // With z unset and the mag readings moved into column 2, they share the y
                  // column, leaving too few distinct fields.
                  d.z_column[0] = 0;
                  d.data_columns[0] = 2;
                })},
        refusal{"The elevation offset value is not numeric",
                [](inversion_definition&, B& b) { b.elevation_offsets[0] = "high"; }},
        refusal{"The topo file does not exist",
                with([](inversion_definition& d) { d.data_files[1] = "missing.xyz"; })},
        refusal{"The Z column location must be defined",
                with([](inversion_definition& d) { d.z_column[1] = 0; })},
        refusal{"There are not enough distinct fields for the topo data file",
                with([](inversion_definition& d) { d.z_column[1] = 2; })},
        refusal{"The observed data grid file must be specified", grid_data({"", "", "", ""})},
        refusal{"The observed data grid file does not exist", grid_data({"none.grd", "", "", ""})},
        refusal{"The grid file format could not be dertermined for the file: data.csv",
                with([](inversion_definition& d) {
                  // The grid slot names data.csv, which exists but fails the ".grd" test in
                  // create, so the sentence names that file.
                  d.data_file_type = 1;
                  d.data_files[observed_data_grid] = d.data_files[observed_data_file];
                })},
        refusal{"The observed data 2 grid file does not exist",
                grid_data({"grid.grd", "no2.grd", "", ""})},
        refusal{"The observed data 3 grid file does not exist",
                grid_data({"grid.grd", "", "no3.grd", ""})},
        refusal{"The sensor grid file does not exist", grid_data({"grid.grd", "", "", "none.grd"})},
        refusal{"No data types have been selected", corvex_type(-1)},
        refusal{"The mag inclination is not numeric", box(&B::mag_inclination, "up")},
        refusal{"The mag declination is not numeric",
                corvex_type(20, box(&B::mag_declination, "-"))},
        refusal{"The mag intensity is not numeric", box(&B::mag_intensity, "strong")},
        refusal{"The mag intensity must be positive", box(&B::mag_intensity, "0")},
        refusal{"The line azimuth is not numeric", corvex_type(3, box(&B::line_azimuth, "N"))},
        refusal{"The model background value is not numeric",
                corvex_type(0, with([](inversion_definition& d) { d.background_removal = 2; },
                                    box(&B::background_value, "?")))},
        refusal{"The number of iterations is not numeric",
                method(1, box(&B::grav3d_iterations, "x"))},
        refusal{"The number of iterations must be positive",
                method(1, box(&B::grav3d_iterations, "0"))},
        refusal{"The Chi factor is not numeric", method(1, box(&B::grav3d_chi_factor, "x"))},
        refusal{"The Chi factor must be positive", method(1, box(&B::grav3d_chi_factor, "0"))},
        refusal{"The Subspace size is not numeric", method(1, box(&B::grav3d_subspace, "x"))},
        refusal{"The Subspace size cannot be negative", method(1, box(&B::grav3d_subspace, "-1"))},
        refusal{"The beta value is not numeric",
                with([](inversion_definition& d) { d.depth_weighting = 1; },
                     box(&B::weighting_beta, "b"))},
        refusal{"The beta value must be positive",
                with([](inversion_definition& d) { d.depth_weighting = 1; },
                     box(&B::weighting_beta, "0"))},
        refusal{"The znot value is not numeric",
                with([](inversion_definition& d) { d.depth_weighting = 1; },
                     box(&B::weighting_znot, "z"))},
        refusal{"The itol parameter must be either 1 or 2", box(&B::wavelet_itol, "1.0")},
        refusal{"The wavelet compression tolerance value is not numeric",
                box(&B::wavelet_eps, "e")},
        refusal{"The wavelet compression tolerance value must be positive",
                box(&B::wavelet_eps, "0")},
        refusal{"The misfit/smoothness trade-off parameter is not numeric",
                box(&B::trade_off, "t")},
        refusal{"The misfit/smoothness trade-off parameter must be positive",
                box(&B::trade_off, "-1")},
        refusal{"The misfit tolerance value is not numeric", box(&B::misfit_tolerance, "t")},
        refusal{"The misfit tolerance value must be positive", box(&B::misfit_tolerance, "0")},
        refusal{"The alpha s value is not numeric", box(&B::alpha_s, "s")},
        refusal{"The alpha s value must be positive", box(&B::alpha_s, "-1")},
        refusal{"The alpha E value is not numeric", box(&B::alpha_e, "e")},
        refusal{"The alpha N value must be positive", box(&B::alpha_n, "-2")},
        refusal{"The alpha V value is not numeric", box(&B::alpha_v, "")},
        refusal{"The alpha values cannot all be zero",
                [](inversion_definition&,
                   B& b) { b.alpha_s = b.alpha_e = b.alpha_n = b.alpha_v = "0"; }},
        refusal{"The specified weighting matrix model file does not exist",
                box(&B::weighting_model, "weights.dat")},
        refusal{"The specified reference model file does not exist",
                box(&B::reference_model, "ref.sus")},
        refusal{"The specified bounds file does not exist",
                method(3, [](inversion_definition&, B& b) { b.model_bounds[0] = "bounds.sus"; })},
        refusal{"The specified depth weighting matrix model file does not exist",
                method(1, [](inversion_definition&, B& b) { b.model_bounds[0] = "depth.den"; })},
        refusal{"The specified rock property file does not exist",
                method(3, box(&B::rock_property_model, "rocks.txt"))},
        refusal{"The reference model path/file name cannot contain blank characters or any of & | "
                "< > ^ % \"",
                method(3,
                       [](inversion_definition&, B& b) {
                         // The file exists in the scratch folder, so only the blank in its name is
                         // at fault.
                         b.reference_model = "my ref.sus";
                         // Points the rock property model at an existing file, so the missing-file
                         // refusal for "rocks.txt" is not what this row reaches.
                         b.rock_property_model = "grid.grd";
                       })},
        refusal{"The number of iterations is not valid",
                corvex_type(1, box(&B::maximum_iterations, "-1"))},
        refusal{"The Tx data type needs the Ty data type when the coordinate transform turns the "
                "mesh: a horizontal component is turned into the mesh's axes only with its partner",
                corvex_type(20, with([](inversion_definition& d) {
                              // A defined value of -1 turns the transform on, as the loop in
                              // RefuseAHorizontalComponentWithoutItsPartnerOnATurnedMesh also
                              // maps; a 30 degree rotation then turns the mesh, so Tx alone is
                              // refused.
                              d.point_transform.defined = -1;
                              d.point_transform.rotation = 30;
                            }))}),
    [](const auto& info) { return "Sentence" + std::to_string(info.index); });

using CreateCommand = CreateCommandRefuses;

// The sentence ends with the current folder, which SetUp made the scratch folder, so the expected
// text is built from current_folder rather than a fixed path.
TEST_F(CreateCommand, NamesTheCurrentFolderWhenTheInitialModelIsMissing) {
  inversion_definition d = passing_definition();
  definition_box_texts boxes = box_texts_of(d);
  boxes.initial_model = "start.sus";
  EXPECT_EQ(create(d, boxes, "inv"), -1);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{
                                "The specified initial model file does not exist in the folder: " +
                                current_folder()});
  // The refusal leaves no inversion folder behind.
  EXPECT_FALSE(fs::exists(scratch / "inv"));
}

TEST_F(CreateCommand, RefusesAVariationOfARockPropertyInversion) {
  // These files exist, so the existence checks on the reference and rock property boxes pass and
  // the variation rule is the one that refuses.
  write_file(scratch / "rocks.txt", "rocks");
  write_file(scratch / "ref.sus", ostrel::test::writer_fixture_model("ref.sus"));
  write_file(scratch / "mesh", ostrel::test::writer_fixture_mesh());  // the inversion varied
  inversion_definition d = passing_definition();
  d.inversion_method = inversion_method::ubc_magnetic_v4;
  definition_box_texts boxes = box_texts_of(d);
  boxes.reference_model = "ref.sus";
  boxes.rock_property_model = "rocks.txt";
  // The variation button is refused while a rock property model is used in the default way.
  EXPECT_EQ(create(d, boxes, "inv", variation_button), -1);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{
                                "The inversion variation option is not available for Rock Property "
                                "inversions"});
  EXPECT_FALSE(fs::exists(scratch / "inv"));

  prompt.clear();
  // With the rock properties applied as reference only, the same variation run finishes with 0.
  d.rock_properties_application = 1;  // reference only: the variation may go on
  EXPECT_EQ(create(d, boxes, "inv", variation_button), 0);
}

// An empty topography file name passes the checks, and the definition's topography type is set to
// the mesh top.
TEST_F(CreateCommand, TakesAnEmptyTopographyFileAsNoTopography) {
  inversion_definition d = passing_definition();
  d.data_files[topography_data_file] = "";
  // The update button works on an existing inversion folder with its mesh already in place, so
  // both are created first.
  fs::create_directory(scratch / "inv");  // the inversion updated
  write_file(scratch / "inv" / "mesh", ostrel::test::writer_fixture_mesh());
  EXPECT_EQ(create(d, box_texts_of(d), "inv", update_button), 0);
  // The only text shown is the completion message naming the updated folder.
  EXPECT_EQ(prompt.texts(),
            std::vector<std::string>{"Output complete: " + (scratch / "inv").string()});
  // The command writes this choice back into the caller's definition, which is why d is read after
  // the run.
  EXPECT_EQ(d.topo_type, topography_type::mesh_top);
  // Compared byte for byte, including the CRLF line endings written to the input file.
  EXPECT_EQ(ostrel::test::read_file(scratch / "inv" / "magsen3d.inp"),
            "mesh\r\nmag.obs\r\nnull\r\n1\r\nnull\r\ndaub4\r\n1 0.001\r\n");
  // An update run leaves out the directory, gridding, mesh, model and data steps that a create run
  // reports, as the list in ReportsEachStepOfACreateRun shows.
  EXPECT_EQ(progress.lines,
            (std::vector<std::string>{
                "Checking inversion definitions", "Saving the inversion definitions",
                "Creating inversion parameter files", "Creating inversion batch file",
                "Inversion processing complete"}));
}

TEST_F(CreateCommand, ReportsEachStepOfACreateRun) {
  inversion_definition d = passing_definition();
  EXPECT_EQ(create(d, box_texts_of(d), "inv"), 0);
  EXPECT_EQ(
      progress.lines,
      (std::vector<std::string>{
          "Checking inversion definitions", "Creating inversion directory",
          "Saving the inversion definitions", "Creating inversion parameter files",
          "Creating inversion batch file", "Gridding topo data ", "Creating inversion mesh files",
          "Writing inversion model file", "Reading inversion data file",
          "Number of data read from file: 3", "Number of data outside the data region: 0",
          "Ensuring reading elevations are consistent with topo",
          "Writing observed data for use in the inversion", "Number of data merged into cells: 0",
          "Number of data written: 3", "Writing topo data for use in the inversion",
          "Inversion processing complete"}));
  // The busy flag is off again once the run ends.
  EXPECT_FALSE(progress.busy);
}

// The checks alone, without the mesh design in front of them.
class DefinitionChecks : public ::testing::Test {
 protected:
  // Runs the checks with no services, so no existing mesh takes part.
  int check() { return check_inversion_definitions(boxes, d, checked, prompt); }

  // The test framework builds a new fixture for each test, so every test begins from the passing
  // baseline and its box texts.
  inversion_definition d = passing_definition();
  definition_box_texts boxes = box_texts_of(d);
  checked_values checked;
  RecordingPrompt prompt;
};

// Each case restores the baseline and clears the prompt, so each sentence comes from its own
// single fault: equal x limits, a z minimum of 5 above a maximum of 0, a zero y cell size and zero
// z cells.
TEST_F(DefinitionChecks, RefuseAMeshAxisWithoutExtentCellsOrCellSize) {
  const std::vector<std::pair<std::function<void(inversion_definition&)>, std::string>> cases{
      {[](inversion_definition& d) { d.range_max[0] = d.range_min[0]; },
       "Min x mesh must be less than max"},
      {[](inversion_definition& d) { d.range_min[2] = 5; }, "Min z mesh must be less than max"},
      {[](inversion_definition& d) { d.cell_size[1] = 0; }, "Mesh y cell size must be positive"},
      {[](inversion_definition& d) { d.cell_count[2] = 0; }, "Mesh z must have more than one cell"},
  };
  for (const auto& [make, sentence] : cases) {
    d = passing_definition();
    prompt.clear();
    make(d);
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{sentence});
  }
}

// Types {1, 20, -1, 5} give a count of 2: counting stops at the first -1, so the 5 after the gap
// is ignored. The sensitivity file name is built from the type's name, Tx.
TEST_F(DefinitionChecks, DeriveTheCorvexDataTypesUpToTheFirstMissingOne) {
  d.inversion_method = inversion_method::corvex;
  d.obs_data_types = {1, 20, -1, 5, -1, -1};
  ASSERT_EQ(check(), 0) << prompt.last_text();
  EXPECT_EQ(checked.data_type_count, 2);
  EXPECT_EQ(checked.data_type_names[0], "mag");
  EXPECT_EQ(checked.data_type_names[1], "Tx");
  EXPECT_EQ(checked.sensitivity_files[1], "Corvex_Tx.mtx");
}

// Tx and Ty readings are turned into the mesh's axes together: one written without the other
// is refused wherever the transform turns a direction, and only there.
TEST_F(DefinitionChecks, RefuseAHorizontalComponentWithoutItsPartnerOnATurnedMesh) {
  d.inversion_method = inversion_method::corvex;
  const std::string tx_alone =
      "The Tx data type needs the Ty data type when the coordinate transform turns the mesh: a "
      "horizontal component is turned into the mesh's axes only with its partner";
  const std::string ty_alone =
      "The Ty data type needs the Tx data type when the coordinate transform turns the mesh: a "
      "horizontal component is turned into the mesh's axes only with its partner";
  // Rows cover a turned mesh (rotation 30 or -20), a mirrored one (x scale -1) and one stretched
  // unequally (y scale 2), which all refuse a lone Tx or Ty. An equal scale of 2, a full 360
  // degree turn, a transform left off and a lone 22 all pass. Only the first three types in use
  // count for this rule: in {1, 2, 5, 21, 20} neither partner is among them, while in {20, 22, 1,
  // 21} Tx is among them and its Ty is not.
  const struct {
    std::array<int32_t, 6> types;
    bool defined;
    double rotation, x_scale, y_scale;
    std::string refusal;  // empty: passes
  } cases[] = {
      {{20, -1, -1, -1, -1, -1}, true, 30, 1, 1, tx_alone},
      {{22, 21, -1, -1, -1, -1}, true, -20, 1, 1, ty_alone},
      {{20, -1, -1, -1, -1, -1}, true, 0, -1, 1, tx_alone},  // mirrored
      {{20, -1, -1, -1, -1, -1}, true, 0, 1, 2, tx_alone},   // stretched
      {{1, 2, 5, 21, 20, -1}, true, 30, 1, 1, ""},  // neither among the three values written
      {{20, 22, 1, 21, -1, -1}, true, 30, 1, 1, tx_alone},  // Ty beyond them
      {{21, 22, 20, -1, -1, -1}, true, 30, 1, 1, ""},
      {{20, -1, -1, -1, -1, -1}, false, 30, 1, 1, ""},
      {{20, -1, -1, -1, -1, -1}, true, 0, 2, 2, ""},
      {{20, -1, -1, -1, -1, -1}, true, 360, 1, 1, ""},
      {{22, -1, -1, -1, -1, -1}, true, 30, 1, 1, ""},
  };
  // The same fixture is reused across rows, so every transform field a row depends on is set again
  // on each pass.
  for (const auto& c : cases) {
    d.obs_data_types = c.types;
    // The transform's defined flag uses -1 for on and 0 for off.
    d.point_transform.defined = c.defined ? -1 : 0;
    d.point_transform.rotation = c.rotation;
    d.point_transform.x_scale = c.x_scale;
    d.point_transform.y_scale = c.y_scale;
    prompt.clear();
    // Names the failing row by its first two types and its rotation, since the rows carry no
    // names.
    SCOPED_TRACE(std::to_string(c.types[0]) + " " + std::to_string(c.types[1]) + ", rotation " +
                 std::to_string(c.rotation));
    EXPECT_EQ(check(), c.refusal.empty() ? 0 : -1);
    EXPECT_EQ(prompt.texts(),
              c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
  }
}

// A data type listed twice among those in use is refused whatever the transform, by its name:
// two codes of one name (2 and 12, Gzz) are one type listed twice.
TEST_F(DefinitionChecks, RefuseADataTypeListedTwice) {
  d.inversion_method = inversion_method::corvex;
  const auto twice = [](const char* name) {
    return std::string("The ") + name +
           " data type is listed twice: each data type is listed once, with its own column of "
           "readings and its own sensitivity matrix";
  };
  // Unlike the partner rule, a duplicate beyond the first three types is still refused, as the
  // repeated 5 in {1, 5, 22, 6, 5} shows. A repeat after the first -1 is outside the types in use
  // and passes. Codes 2 and 12 share the name Gzz, so they count as one type listed twice.
  const struct {
    std::array<int32_t, 6> types;
    double rotation;
    std::string refusal;  // empty: passes
  } cases[] = {
      {{20, 21, 21, -1, -1, -1}, 30, twice("Ty")},
      {{20, 20, 21, -1, -1, -1}, 30, twice("Tx")},
      {{20, 21, 21, -1, -1, -1}, 0, twice("Ty")},
      {{21, 21, -1, -1, -1, -1}, 30, twice("Ty")},  // not a lone Ty
      {{1, 5, 22, 6, 5, -1}, 0, twice("Gne")},      // beyond the three values written
      {{2, 12, -1, -1, -1, -1}, 0, twice("Gzz")},
      {{20, 21, 22, -1, 20, -1}, 30, ""},  // the types in use end at the first missing one
      {{10, 11, 12, 13, 14, 15}, 0, ""},
  };
  for (const auto& c : cases) {
    d.obs_data_types = c.types;
    // The transform is on in every row, with both rotation 0 and 30 appearing, to show that the
    // duplicate rule holds whether or not the mesh is turned.
    d.point_transform.defined = -1;
    d.point_transform.rotation = c.rotation;
    prompt.clear();
    // Names the failing row by its first three types and its rotation.
    SCOPED_TRACE(std::to_string(c.types[0]) + " " + std::to_string(c.types[1]) + " " +
                 std::to_string(c.types[2]) + ", rotation " + std::to_string(c.rotation));
    EXPECT_EQ(check(), c.refusal.empty() ? 0 : -1);
    EXPECT_EQ(prompt.texts(),
              c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
  }
}

// Exponent notation is read as a whole number, and values past the 32-bit range are kept inside
// it: 3e9 and 1e10 both exceed 2147483647 and are stored as that maximum.
TEST_F(DefinitionChecks, KeepWholeNumbersBeyondThirtyTwoBitsWithinRange) {
  boxes.values_per_cell = "3e9";
  boxes.first_data_line[0] = "1e10";
  // A step of -1e10 leaves the read step at 1, and the check still passes.
  boxes.read_step[0] = "-1e10";
  ASSERT_EQ(check(), 0) << prompt.last_text();
  EXPECT_EQ(d.obs_data_per_cell, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(d.first_data_line[0], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(d.read_step[0], 1);
}

TEST_F(DefinitionChecks, SetTheModelFlagsFromTheModelBoxes) {
  // The box text is trimmed before it is stored, and a numeric text counts as a constant reference
  // that is in use.
  boxes.reference_model = " 3.0 ";  // a constant reference
  ASSERT_EQ(check(), 0);
  EXPECT_TRUE(checked.reference_model_used);
  EXPECT_EQ(d.reference_model, "3.0");

  // "NULL" is stored as lowercase "null" and marks the reference model as not used.
  boxes.reference_model = "NULL";
  ASSERT_EQ(check(), 0);
  EXPECT_FALSE(checked.reference_model_used);
  EXPECT_EQ(d.reference_model, "null");

  // A rock property model serves nothing without a reference or bounds model.
  ScratchFolder scratch;
  write_file(scratch / "rocks.txt", "rocks");
  d.inversion_method = inversion_method::ubc_gravity_v3;
  boxes.rock_property_model = (scratch / "rocks.txt").string();
  // With the reference still null and no bounds, the rock property model is present but not used.
  ASSERT_EQ(check(), 0);
  EXPECT_FALSE(checked.rock_model_used);
  // A constant bound puts the bounds model in use, and with it the rock property model.
  boxes.model_bounds[0] = "0";  // a constant bound
  ASSERT_EQ(check(), 0);
  EXPECT_TRUE(checked.bounds_model_used);
  EXPECT_TRUE(checked.rock_model_used);
}

// Each case rebuilds the box texts from d and changes a copy of it, so one case's change never
// carries into the next. A blend of 21 exceeds the default overlap, while the final check shows
// that a blend equal to the overlap passes.
TEST_F(DefinitionChecks, RefuseTileValuesInRefinementMode) {
  d.refinement_mode = refinement_mode::refined;
  const std::vector<
      std::pair<std::function<void(definition_box_texts&, inversion_definition&)>, std::string>>
      cases{
          {[](auto& b, auto&) { b.tile_overlap = "x"; },
           "The number of overlap cells is not valid"},
          {[](auto& b, auto&) { b.tile_overlap = "-1"; },
           "The number of overlap cells must be positive"},
          {[](auto& b, auto&) { b.x_tile_size = ""; }, "The X tile size is not valid"},
          {[](auto& b, auto&) { b.y_tile_size = "y"; }, "The Y tile size is not valid"},
          {[](auto& b, auto&) { b.tile_xy_blend = "b"; }, "The blend overlap is not valid"},
          {[](auto& b, auto&) { b.tile_xy_blend = "-1"; },
           "The number of blend cells must be positive"},
          {[](auto& b, auto&) { b.tile_xy_blend = "21"; },
           "The number of blend cells must be less than the number of overlap cells"},
          {[](auto& b, auto&) { b.tile_z_blend = "z"; }, "The z blend overlap is not valid"},
          {[](auto& b, auto&) { b.tile_z_blend = "-2"; },
           "The number of z blend cells must be positive"},
          {[](auto& b, auto&) { b.tile_z_blend = "21"; },
           "The number of z blend cells must be less than the number of overlap cells"},
          {[](auto& b, auto&) { b.tile_min_points = "m"; },
           "The minimum number of points per tile is not valid"},
          {[](auto& b, auto&) { b.tile_min_points = "-1"; },
           "The minimum number of points per tile must be positive"},
          {[](auto&, auto& d) { d.cell_count[axis_z_extension] = 2; },
           "The use of multiplicative Z mesh cells is not supported for refinement inversions"},
      };
  for (const auto& [make, sentence] : cases) {
    boxes = box_texts_of(d);
    inversion_definition changed = d;
    prompt.clear();
    make(boxes, changed);
    // Called directly because the case changes the copy, while check() reads d.
    EXPECT_EQ(check_inversion_definitions(boxes, changed, checked, prompt), -1);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{sentence});
  }
  boxes = box_texts_of(d);
  // Both blends are set to the overlap's own text, so they equal it exactly.
  boxes.tile_xy_blend = boxes.tile_z_blend = boxes.tile_overlap;  // equal to the overlap passes
  EXPECT_EQ(check(), 0) << prompt.last_text();
}

// The refined mesh's bottom at -100 lies above the existing topography's minimum of -150.27, so it
// is refused; the sentence shows that minimum rounded to one decimal, -150.3.
TEST_F(DefinitionChecks, KeepTheRefinedBottomBelowTheExistingTopography) {
  inversion_mesh existing;
  existing.has_topography = true;
  existing.topography_min = -150.27f;
  d.refinement_mode = refinement_mode::refined;
  boxes = box_texts_of(d);
  check_services services;
  // The existing mesh reaches the checks only through the services, which check() leaves out.
  services.existing_mesh = &existing;
  EXPECT_EQ(check_inversion_definitions(boxes, d, checked, prompt, services), -1);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{
                                "The bottom of the mesh refinement must be below the bottom of the "
                                "topo: -150.3"});
  prompt.clear();
  // With the Corvex method the same bottom passes, because its mesh hangs from the topography.
  d.inversion_method = inversion_method::corvex;  // the Corvex mesh hangs from its topography
  EXPECT_EQ(check_inversion_definitions(boxes, d, checked, prompt, services), 0);
}

}  // namespace
}  // namespace ostrel::kestrel

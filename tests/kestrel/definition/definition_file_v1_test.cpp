/*
 * Tests the reader on version 1 definition files, which hold their values by line position, not by
 * key. A fake set of services stands in for the file search, the image check and the existing
 * mesh: it records every search, lets a test make the search fail, and marks chosen names as
 * grids. Each test reads a stored fixture, or an edited copy of one, over a baseline whose every
 * field differs from the fixture's, so the changed fields show exactly what each read and each
 * group wrote. Failed reads must leave the baseline untouched.
 */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/recording_prompt.h"
#include "definition_fields.h"
#include "kestrel/definition/definition_file_reader.h"
#include "sample_definitions.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using ostrel::test::read_file;
using ostrel::test::ScratchFolder;
using ostrel::test::write_file;
using field_names = std::set<std::string>;

// Services that find every data file where the definition says and record each search.
struct fake_services {
  // Each search is stored as the description the reader passed and the path it asked for, in call
  // order.
  std::vector<std::pair<std::string, std::string>> searches;  // description, name
  int locate_status = 0;
  std::set<std::string> grids;  // names that count as grids or images

  // Each call builds fresh services whose callbacks capture this object, so the fake must outlive
  // any read that uses them.
  definition_file_services services() {
    definition_file_services s;
    s.locate_data_file = [this](std::string_view description, std::string& path,
                                const std::string&) {
      searches.emplace_back(description, path);
      return locate_status;
    };
    // Returns 0 for a name listed in grids and -1 for any other.
    s.check_image_file = [this](const std::string& name) { return grids.contains(name) ? 0 : -1; };
    // An existing mesh with top 500, x core 100 to 900 and y core 200 to 800; the refinement
    // variant takes its limits from here.
    s.mesh.top = 500;
    s.mesh.x_core = {{100, 900}};
    s.mesh.y_core = {{200, 800}};
    return s;
  }
};

// A definition in which every field differs from what the fixtures hold.
inversion_definition baseline() {
  // Type 0 differs from the simple fixture's type 1.
  inversion_definition d = test::sample_definition();
  d.data_file_type = 0;
  return d;
}

field_names names_of(const std::map<std::string, std::string>& fields) {
  field_names names;
  for (const auto& [name, value] : fields) names.insert(name);
  return names;
}

// Union of the listed sets, used to build the fields each group is expected to change.
field_names joined(std::initializer_list<const field_names*> sets) {
  field_names all;
  for (const auto* set : sets) all.insert(set->begin(), set->end());
  return all;
}

// Fields of the simple fixture by the groups that store them.
const field_names every_group = {
    "refinement_mode",      "range_min[0]",      "range_max[0]",  "range_min[1]",
    "range_max[1]",         "cell_size[0]",      "cell_size[1]",  "cell_size[2]",
    "cell_size[3]",         "cell_count[2]",     "cell_count[3]", "range_min[2]",
    "range_max[2]",         "data_files[0]",     "data_files[2]", "data_files[3]",
    "data_file_type",       "obs_data_per_cell", "names_line[0]", "line_column",
    "extra_value_column",   "data_files[4]",     "data_files[1]", "topo_type",
    "elevation_offsets[1]", "weighting_model",   "description"};
// Written by groups 0 to 3 and skipped by group 4.
const field_names groups_0_to_3 = {
    "first_data_line[0]",   "x_column[0]",          "y_column[0]",          "z_column[0]",
    "data_columns[0]",      "obs_data_base_value",  "elevation_offsets[0]", "elevation_offsets[2]",
    "sensor_height_option", "integration_interval", "obs_data_scale_value", "error_percent",
    "error_floor",          "model_bounds[0]",      "initial_model",        "reference_model",
    "rock_property_model",  "first_data_line[1]",   "x_column[1]",          "y_column[1]",
    "z_column[1]",          "topo_shift_option"};
// Written only by groups 0 and 4.
const field_names groups_0_and_4 = {
    "smoothness_weighting",        "smoothness_weights",     "add_mesh_padding",
    "tile_coarse_model",           "tile_use_reference",     "use_expanded_mesh",
    "rock_properties_application", "padding_multipliers[0]", "padding_multipliers[1]"};
// Written only by groups 0 and 1, which covers every transform value.
const field_names groups_0_and_1 = {"mag_inclination",
                                    "mag_declination",
                                    "mag_intensity",
                                    "inversion_method",
                                    "inversion_mode",
                                    "trade_off_parameter",
                                    "misfit_tolerance",
                                    "alpha_mode",
                                    "alpha_s",
                                    "alpha_e",
                                    "alpha_n",
                                    "alpha_v",
                                    "alpha_method",
                                    "depth_weighting",
                                    "depth_weighting_type",
                                    "weighting_beta",
                                    "weighting_znot",
                                    "smoothness_method",
                                    "wavelet_definition",
                                    "wavelet_type",
                                    "wavelet_itol",
                                    "wavelet_eps",
                                    "grav3d_v2_iterations",
                                    "grav3d_v2_chi_factor",
                                    "grav3d_v2_subspace",
                                    "point_transform.rotation",
                                    "point_transform.further_values[0]",
                                    "point_transform.further_values[1]",
                                    "point_transform.x_source_origin",
                                    "point_transform.x_scale",
                                    "point_transform.x_target_origin",
                                    "point_transform.x_reference_1",
                                    "point_transform.x_reference_2",
                                    "point_transform.y_source_origin",
                                    "point_transform.y_scale",
                                    "point_transform.y_target_origin",
                                    "point_transform.y_reference_1",
                                    "point_transform.y_reference_2"};
// Written only by a group 0 read.
const field_names group_0_only = {"obs_data_types[0]",   "obs_data_types[1]",  "obs_data_types[2]",
                                  "obs_data_type_count", "maximum_iterations", "line_azimuth",
                                  "background_removal",  "background_value",   "background_topo",
                                  "positivity_flag",     "data_columns[1]"};

class Version1File : public ::testing::Test {
 protected:
  // Reads the text as a definition file over the baseline definition.
  int read_text(const std::string& text, int group = all_definitions) {
    write_file(folder / "old.inp", text);
    return read_inversion_parameter_file(folder / "old.inp", group, d, messages, fake.services());
  }
  // Reads a stored fixture from the test data folder by its name.
  int read_fixture(const char* name, int group = all_definitions) {
    return read_text(read_file(ostrel::test::data_path(std::string("kestrel/definition/") + name)),
                     group);
  }
  // Returns the fixture's text with one line replaced (counted from 1, the version line).
  static std::string fixture_with_line(const char* name, int number, const std::string& line) {
    const std::string text =
        read_file(ostrel::test::data_path(std::string("kestrel/definition/") + name));
    // start moves past one CRLF for each earlier line, so for number 10 it sits at the start of
    // the tenth line; the second substring keeps the replaced line's own CRLF.
    size_t start = 0;
    for (int i = 1; i < number; ++i) start = text.find("\r\n", start) + 2;
    return text.substr(0, start) + line + text.substr(text.find("\r\n", start));
  }

  ScratchFolder folder;
  RecordingPrompt messages;
  fake_services fake;
  // Each test starts from the baseline, and tests that loop reset it themselves.
  inversion_definition d = baseline();
};

TEST_F(Version1File, SimpleVariantReadWholeFillsEveryField) {
  // A whole read fills every field the fixture holds and shows no message.
  ASSERT_EQ(read_fixture("version1_simple.inp"), 0);
  EXPECT_TRUE(messages.entries().empty());
  EXPECT_EQ(d.refinement_mode, refinement_mode::simple);
  EXPECT_EQ(d.range_min[0], 1000);
  EXPECT_EQ(d.range_max[1], 8000);
  EXPECT_EQ(d.cell_size, (std::array<double, 4>{40, 25, 10, 4}));
  EXPECT_EQ(d.cell_count[2], 30);
  EXPECT_EQ(d.cell_count[3], 4);
  EXPECT_EQ(d.range_max[2], 450);
  // 450 less 30 core cells of 10 gives 150.
  EXPECT_EQ(d.range_min[2], 150);  // the top less the core cells
  EXPECT_EQ(d.data_files[0], "obs.csv");
  EXPECT_EQ(d.data_files[2], "mag.grd");
  EXPECT_EQ(d.data_files[3], "second.grd");
  EXPECT_EQ(d.data_file_type, 1);
  EXPECT_EQ(d.obs_data_per_cell, 3);
  EXPECT_EQ(d.names_line[0], 4);
  EXPECT_EQ(d.line_column, 12);
  EXPECT_EQ(d.extra_value_column, 13);
  EXPECT_EQ(d.data_files[4], "sensor.grd");
  EXPECT_EQ(d.first_data_line[0], 3);  // the file holds one less
  EXPECT_EQ(d.data_columns[0], 8);
  EXPECT_EQ(d.smoothness_weighting, 0);
  EXPECT_EQ(d.smoothness_weights, "8,4,2,1");
  EXPECT_EQ(d.obs_data_base_value, 55000);
  EXPECT_EQ(d.elevation_offsets, (std::array<float, 3>{35, -2, 12}));
  EXPECT_EQ(d.sensor_height_option, 0);
  EXPECT_EQ(d.integration_interval, 0.5f);
  EXPECT_EQ(d.obs_data_scale_value, 2);
  EXPECT_EQ(d.error_percent, 3.5f);
  EXPECT_EQ(d.error_floor, 0.25f);
  EXPECT_EQ(d.initial_model, "init.sus");
  EXPECT_EQ(d.reference_model, "ref.sus");
  EXPECT_EQ(d.model_bounds[0], "bounds.sus");
  EXPECT_EQ(d.rock_property_model, "rock.sus");
  EXPECT_EQ(d.weighting_model, "null");
  EXPECT_EQ(d.data_files[1], "ground.xyz");
  EXPECT_EQ(d.topo_type, topography_type::data_file);
  EXPECT_EQ(d.first_data_line[1], 2);
  EXPECT_EQ(d.topo_shift_option, 1);
  EXPECT_EQ(d.mag_declination, -11.25f);
  EXPECT_EQ(d.inversion_method, inversion_method::ubc_gravity_v3);
  EXPECT_EQ(d.inversion_mode, 1);
  EXPECT_EQ(d.misfit_tolerance, 0.01f);
  EXPECT_EQ(d.add_mesh_padding, 1);
  EXPECT_EQ(d.tile_coarse_model, 0);
  EXPECT_EQ(d.rock_properties_application, 2);
  // The types line gives two codes, and the rest are padded with -1.
  EXPECT_EQ(d.obs_data_types, (std::array<int32_t, 6>{3, 22, -1, -1, -1, -1}));
  EXPECT_EQ(d.obs_data_type_count, 2);
  EXPECT_EQ(d.maximum_iterations, 60);
  EXPECT_EQ(d.line_azimuth, 12.5f);
  EXPECT_EQ(d.background_removal, 1);
  EXPECT_EQ(d.background_value, 7.25f);
  EXPECT_EQ(d.background_topo, 100.5f);
  EXPECT_EQ(d.positivity_flag, 2);
  EXPECT_EQ(d.data_columns[1], 9);
  EXPECT_EQ(d.alpha_s, 0.005f);
  EXPECT_EQ(d.alpha_method, 0);
  EXPECT_EQ(d.weighting_znot, 20);
  EXPECT_EQ(d.wavelet_eps, 0.005f);
  EXPECT_EQ(d.grav3d_v2_subspace, 45);
  EXPECT_EQ(d.padding_multipliers[0], "1,1,2");
  EXPECT_EQ(d.padding_multipliers[1], "1,2,2");
  EXPECT_EQ(d.point_transform.x_target_origin, 400000);
  EXPECT_EQ(d.point_transform.y_reference_2, 6);
  EXPECT_EQ(d.description, "Old survey");
  // Searches run in file order, one for each data file named, with the reader's description for
  // each kind.
  EXPECT_EQ(fake.searches, (std::vector<std::pair<std::string, std::string>>{
                               {"Observed data file", "obs.csv"},
                               {"Observed data file", "mag.grd"},
                               {"Observed data file", "second.grd"},
                               {"Mag observation elevation file", "sensor.grd"},
                               {"Topo data file file", "ground.xyz"}}));
}

TEST_F(Version1File, EachGroupChangesExactlyItsFields) {
  // The index is the group. Group 0 writes all five sets, 1 adds the inversion settings and
  // transform, 2 and 3 share the data and model set, and 4 takes only the mesh padding set; every
  // group writes the common set.
  const field_names expected[] = {
      joined({&every_group, &groups_0_to_3, &groups_0_and_4, &groups_0_and_1, &group_0_only}),
      joined({&every_group, &groups_0_to_3, &groups_0_and_1}),
      joined({&every_group, &groups_0_to_3}),
      joined({&every_group, &groups_0_to_3}),
      joined({&every_group, &groups_0_and_4}),
  };
  for (int group = 0; group <= 4; ++group) {
    d = baseline();
    fake.searches.clear();
    ASSERT_EQ(read_fixture("version1_simple.inp", group), 0);
    EXPECT_EQ(names_of(test::changed_fields(baseline(), d)), expected[group]) << "group " << group;
    // Group 4 locates no data file, and the others search all five.
    EXPECT_EQ(fake.searches.size(), group == 4 ? 0u : 5u);
  }
}

TEST_F(Version1File, RefinementVariantTakesTheExistingMesh) {
  // The refinement variant takes its z and x limits from the fake mesh and shows no message.
  ASSERT_EQ(read_fixture("version1_refinement.inp"), 0);
  EXPECT_TRUE(messages.entries().empty());
  EXPECT_EQ(d.refinement_mode, refinement_mode::refined);
  EXPECT_EQ(d.data_files[1], "ground.xyz");
  EXPECT_EQ(d.first_data_line[1], 2);
  EXPECT_EQ(d.z_column[1], 3);
  EXPECT_EQ(d.elevation_offsets[1], -4.5f);
  EXPECT_EQ(d.data_files[0], "obs.csv");
  EXPECT_EQ(d.data_files[2], "");
  EXPECT_EQ(d.data_file_type, 0);
  EXPECT_EQ(d.sensor_height_option, 1);
  EXPECT_EQ(d.obs_data_per_cell, 2);
  EXPECT_EQ(d.extra_value_column, 0);
  EXPECT_EQ(d.first_data_line[0], 3);
  EXPECT_EQ(d.data_columns[0], 8);
  EXPECT_EQ(d.elevation_offsets[0], 0);       // five values: no sensor offset
  EXPECT_EQ(d.elevation_offsets[2], 12.75f);  // and the rest kept
  EXPECT_EQ(d.obs_data_scale_value, 2);
  EXPECT_EQ(d.model_bounds[0], "lower.sus");  // "refine" is no file
  EXPECT_EQ(d.alpha_s, 0.0025f);              // "NULL" leaves the alphas
  EXPECT_EQ(d.range_min[2], -1000);
  EXPECT_EQ(d.range_max[2], 500);  // the top of the existing mesh
  EXPECT_EQ(d.cell_count[2], 60);
  EXPECT_EQ(d.cell_count[3], 0);
  EXPECT_EQ(d.cell_size[0], 50);
  EXPECT_EQ(d.range_min[0], 100);  // the core of the existing mesh
  EXPECT_EQ(d.range_max[0], 900);
  EXPECT_EQ(d.range_min[1], 6000);  // limits in the file replace it
  EXPECT_EQ(d.range_max[1], 9000);
  EXPECT_EQ(d.tile_order, (std::array<int32_t, 3>{1, 0, 1}));
  EXPECT_EQ(d.mag_intensity, 57000.5f);
  EXPECT_EQ(d.inversion_method,
            inversion_method::ubc_magnetic_v5);  // the file ends after the field line
  EXPECT_EQ(d.weighting_model, "null");
  // Here the topography file is looked for first, and ground.xyz is searched a second time as
  // observed data.
  EXPECT_EQ(fake.searches, (std::vector<std::pair<std::string, std::string>>{
                               {"Topo data file file", "ground.xyz"},
                               {"Observed data file", "obs.csv"},
                               {"Observed data file", "ground.xyz"},
                               {"Mag observation elevation file", "sensor.grd"}}));
}

TEST_F(Version1File, DataFilesLineNamesTheFileOrTheGrids) {
  const struct {
    const char* line;
    std::array<const char*, 3> files;  // entries 0, 2 and 3
    int type;
  } cases[] = {
      {"survey.grd", {"", "survey.grd", ""}, 1},
      {"survey.csv", {"survey.csv", "", ""}, 0},
      {"survey.csv | a.grd", {"survey.csv", "a.grd", ""}, 1},
      {"survey.csv|a.grd | b.grd|c.grd", {"survey.csv", "a.grd", "b.grd|c.grd"}, 1},
      {" | a.grd", {"", "a.grd", ""}, 1},
      {"survey.csv|", {"survey.csv", "", ""}, 0},
  };
  // Only survey.grd counts as a grid. A single name goes to entry 0 or entry 2 by the image check.
  // With a bar, the first part is entry 0 and the parts after it fill entries 2 and 3, the third
  // taking all that remains; the type is 1 whenever entry 2 is filled.
  fake.grids = {"survey.grd"};
  for (const auto& c : cases) {
    d = baseline();
    ASSERT_EQ(read_text(fixture_with_line("version1_simple.inp", 10, c.line)), 0) << c.line;
    EXPECT_EQ(d.data_files[0], c.files[0]) << c.line;
    EXPECT_EQ(d.data_files[2], c.files[1]) << c.line;
    EXPECT_EQ(d.data_files[3], c.files[2]) << c.line;
    EXPECT_EQ(d.data_file_type, c.type) << c.line;
  }
}

TEST_F(Version1File, ModelsLineGivesTheBoundsOrFourModels) {
  const struct {
    const char* line;
    std::array<const char*, 4> models;  // initial, reference, bounds, rock property
  } cases[] = {
      {"bounds only.sus", {"initial.sus", "reference.sus", "bounds only.sus", "rocks.sus"}},
      {"a.sus|b.sus", {"a.sus", "b.sus", "null", "rocks.sus"}},
      {"a.sus | b.sus | c.sus", {"a.sus", "b.sus", "c.sus", "rocks.sus"}},
      {"1", {"initial.sus", "reference.sus", "lower.sus", "rocks.sus"}},
      {"", {"initial.sus", "reference.sus", "lower.sus", "rocks.sus"}},
  };
  for (const auto& c : cases) {
    d = baseline();
    ASSERT_EQ(read_text(fixture_with_line("version1_simple.inp", 16, c.line)), 0) << c.line;
    EXPECT_EQ(d.initial_model, c.models[0]) << c.line;
    EXPECT_EQ(d.reference_model, c.models[1]) << c.line;
    EXPECT_EQ(d.model_bounds[0], c.models[2]) << c.line;
    EXPECT_EQ(d.rock_property_model, c.models[3]) << c.line;
  }
}

TEST_F(Version1File, WithoutTopographyTheMeshTopIsZero) {
  // A blank topography line followed at once by the field line, which holds decimals.
  std::string text = fixture_with_line("version1_simple.inp", 17, "");
  // The two lines after the blank topography line are removed, so the field line follows it at
  // once.
  const size_t columns = text.find("1 1 2 3 1\r\n450 -2\r\n");
  text.erase(columns, std::string("1 1 2 3 1\r\n450 -2\r\n").size());
  ASSERT_EQ(read_text(text), 0);
  EXPECT_EQ(d.topo_type, topography_type::mesh_top);
  EXPECT_EQ(d.first_data_line[1], 3);  // the topography columns keep their values
  // With no topography the top is 0, so the bottom is 0 less 30 cells of 10, -300.
  EXPECT_EQ(d.range_max[2], 0);
  EXPECT_EQ(d.range_min[2], -300);
  EXPECT_EQ(d.elevation_offsets[1], -2.5f);
  EXPECT_EQ(d.mag_inclination, 65.5f);
  EXPECT_EQ(fake.searches.size(), 4u);  // no topography file to look for

  d = baseline();
  // A topography name of null also means the mesh top.
  ASSERT_EQ(read_text(fixture_with_line("version1_simple.inp", 17, "null")), 0);
  EXPECT_EQ(d.topo_type, topography_type::mesh_top);
}

TEST_F(Version1File, SecondZValueAboveHalfTheCellSizeIsACellSize) {
  ASSERT_EQ(read_text(fixture_with_line("version1_simple.inp", 8, "10 6")), 0);
  EXPECT_EQ(d.range_min[2], 450 - 30 * 10 - 4 * 6);
  EXPECT_EQ(d.cell_size[3], 1);
  EXPECT_EQ(d.cell_count[3], 0);
}

TEST_F(Version1File, TailStopsAtTheEndOrAtASection) {
  // The file ends after the gravity line: the padding stays as it was.
  const std::string text =
      read_file(ostrel::test::data_path("kestrel/definition/version1_simple.inp"));
  // The cut falls just before the padding line that the mesh group reads.
  const std::string short_file = text.substr(0, text.find("1,1,2\r\n"));
  ASSERT_EQ(read_text(short_file, mesh_definitions), 0);
  EXPECT_EQ(d.padding_multipliers[0], "1,2,3");
  EXPECT_EQ(d.add_mesh_padding, 1);

  // A section after the field line ends the tail: the description changes no setting.
  d = baseline();
  const std::string with_comments =
      text.substr(0, text.find("2 1 0.5")) + "[Comments]\r\n2 1 0.5 0.01\r\n";
  ASSERT_EQ(read_text(with_comments), 0);
  EXPECT_EQ(d.mag_inclination, 65.5f);
  EXPECT_EQ(d.inversion_method, inversion_method::ubc_magnetic_v5);
  EXPECT_EQ(d.description, "2 1 0.5 0.01");
}

TEST_F(Version1File, WithoutVersionLineIsReadFromItsSecondLine) {
  const std::string text =
      read_file(ostrel::test::data_path("kestrel/definition/version1_simple.inp"));
  // The version line is swapped for a bare 7, and the read must match the read of the unchanged
  // fixture, so the first line is skipped either way.
  ASSERT_EQ(read_text("7\r\n" + text.substr(text.find("\r\n") + 2)), 0);
  inversion_definition with_version = baseline();
  // swap keeps the first result and resets d to the baseline for the second read.
  std::swap(d, with_version);
  ASSERT_EQ(read_fixture("version1_simple.inp"), 0);
  EXPECT_TRUE(d == with_version);
}

TEST_F(Version1File, BadFilesLoadNothing) {
  const std::string text =
      read_file(ostrel::test::data_path("kestrel/definition/version1_simple.inp"));
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {fixture_with_line("version1_simple.inp", 3, "1 0 1"),
       "Vizor cannot handle this file format"},
      {fixture_with_line("version1_simple.inp", 3, "x"), "Vizor cannot handle this file format"},
      {text.substr(0, text.find("0 3 4 12 13")),
       "An error occured while reading the parameters: Input past end of file"},
      {fixture_with_line("version1_simple.inp", 9, "4000000000 4"),
       "An error occured while reading the parameters: Overflow"},
      {fixture_with_line("version1_simple.inp", 15, "1e39 1"),
       "An error occured while reading the parameters: Overflow"},
  };
  for (const auto& c : cases) {
    RecordingPrompt recorded;
    // Swapping in a fresh recorder clears the messages for each case.
    std::swap(messages, recorded);
    d = baseline();
    EXPECT_EQ(read_text(c.text), -1);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(d == baseline());
  }
}

TEST_F(Version1File, GivingUpAFileSearchLoadsNothing) {
  // The first search fails, so the read stops after it with -1 and adds no message of its own.
  fake.locate_status = -1;
  EXPECT_EQ(read_fixture("version1_simple.inp"), -1);
  EXPECT_TRUE(messages.entries().empty());  // the search asked its own question
  EXPECT_EQ(fake.searches.size(), 1u);
  EXPECT_TRUE(d == baseline());
}

TEST_F(Version1File, RefinementVariantNeedsTheExistingMesh) {
  definition_file_services no_mesh = fake.services();
  // With an empty mesh the refinement variant cannot take its limits, so it fails with a subscript
  // error and loads nothing.
  no_mesh.mesh = {};
  write_file(folder / "old.inp",
             read_file(ostrel::test::data_path("kestrel/definition/version1_refinement.inp")));
  EXPECT_EQ(read_inversion_parameter_file(folder / "old.inp", 0, d, messages, no_mesh), -1);
  EXPECT_EQ(messages.last_text(),
            "An error occured while reading the parameters: Subscript out of range");
  EXPECT_TRUE(d == baseline());
}

}  // namespace
}  // namespace ostrel::kestrel

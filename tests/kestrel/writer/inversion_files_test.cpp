// Input and batch files of single runs, worked out by hand line by line: the Corvex cases
// that the folder fixtures leave out (gravity-like data with rock models, variation runs,
// the gradient and tensor types, the positivity part) and the rock extraction choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/writer/inversion_input_files.h"
#include "kestrel/writer/run_batch_files.h"
#include "kestrel/writer/sensitivity_input_files.h"

namespace ostrel::kestrel {
namespace {

// Starts from the form's initial parameters, then sets Corvex, the six data-type codes, mesh-top
// topography and no background topography; a negative code ends the leading list that
// checked_types reads.
inversion_definition corvex_definition(std::array<int32_t, 6> types) {
  inversion_definition d;
  init_form_inversion_parameters(d);
  d.inversion_method = inversion_method::corvex;
  d.obs_data_types = types;
  d.topo_type = topography_type::mesh_top;
  d.background_topo = no_background_topo;
  return d;
}

// The short names and sensitivity files that the definition checks give the data-type
// codes these tests use.
const std::map<int32_t, std::pair<std::string, std::string>> data_type_fixture{
    {0, {"Gz", "corvex.mtx"}},
    {1, {"mag", "corvex.mtx"}},
    {2, {"Gzz", "Corvex_Gzz.mtx"}},
    {3, {"VKa", "Corvex_VKa.mtx"}},
    {4, {"VKc", "Corvex_VKc.mtx"}},
    {5, {"Gne", "Corvex_Gne.mtx"}},
    {6, {"Guv", "Corvex_Guv.mtx"}},
    {20, {"Tx", "Corvex_Tx.mtx"}},
    {100, {"VMI", "Corvex_Tx.mtx|Corvex_Ty.mtx|Corvex_Tz.mtx"}},
};

// The checked values of the leading data types (codes of 0 or more) of the definition.
checked_values checked_types(const inversion_definition& d) {
  // The count starts at zero and grows by one per leading code; for {0, 2, -1, ...} it ends at 2
  // with names Gz and Gzz and files corvex.mtx and Corvex_Gzz.mtx, which the first test expects
  // joined by "|".
  checked_values c;
  c.data_type_count = 0;
  for (const int32_t code : d.obs_data_types) {
    // Break, not continue: a non-negative code after the first negative one is ignored.
    if (code < 0) break;
    // at() throws on a code missing from data_type_fixture, so every code a test uses must be
    // listed there.
    const auto& [name, file] = data_type_fixture.at(code);
    c.data_type_names[c.data_type_count] = name;
    c.sensitivity_files[c.data_type_count] = file;
    ++c.data_type_count;
  }
  return c;
}

// Names a reference and a bounds model, both derived from "rocks.txt".
checked_values with_rock_models(inversion_definition& d, std::string reference,
                                std::string bounds) {
  // The names go onto the caller's definition itself, so the definition and the returned checked
  // values describe the same run; all three "used" flags are set together.
  d.reference_model = std::move(reference);
  d.model_bounds[0] = std::move(bounds);
  d.rock_property_model = "rocks.txt";
  checked_values c = checked_types(d);
  c.reference_model_used = c.bounds_model_used = c.rock_model_used = true;
  return c;
}

// A missing file gives a placeholder naming it, so a failed comparison shows which file was not
// written rather than an empty text.
std::string text_of(const std::vector<generated_file>& files, std::string_view name) {
  const auto at = std::find_if(files.begin(), files.end(),
                               [&](const generated_file& f) { return f.name == name; });
  return at == files.end() ? "(" + std::string(name) + " not written)" : at->text;
}

// Names keep the writer's order, so comparisons against a vector also check that order.
std::vector<std::string> names_of(const std::vector<generated_file>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  return names;
}

TEST(CorvexFiles, GravityLikeDataWithRockModelsTakeTheGravityNames) {
  inversion_definition d = corvex_definition({0, 2, -1, -1, -1, -1});
  const checked_values c = with_rock_models(d, "ref.den", "b.den");
  // The three 2s reach the Gimlet lines as the ranges "1 2 1 2 1 2"; the next test's 3, 4, 5 give
  // "1 3 1 4 1 5".
  const inversion_run run{d, c, output_mode::create, 2, 2, 2, ""};

  // Data type 0 takes the gravity names: "grav.obs" and the "grav3d_" prefix on both derived
  // models.
  EXPECT_EQ(inversion_input_file(run, 0).text,
            "0 2\r\n"
            "2 0 0.0000\r\n"
            " 1  0.02 0\r\n"
            "grav.obs\r\n"
            "corvex.mtx|Corvex_Gzz.mtx\r\n"
            "null\r\n"
            "grav3d_ref.den\r\n"
            "grav3d_bounds.den\r\n"
            "0.0001 1 1 1\r\n"
            "null\r\n"
            "0\r\n");
  EXPECT_EQ(sensitivity_input_file(run)->text,
            "mesh\r\ngrav.obs\r\nnull\r\n1 2 0\r\nnull\r\ndaub4\r\n1 0.001\r\n0 2\r\n");
  // A create writes all six batch files, in this order.
  const auto files = run_batch_files(run);
  EXPECT_EQ(names_of(files),
            (std::vector<std::string>{"run_inversion.bat", "run_corvex.bat", "run_magerror.bat",
                                      "run_pelorus.bat", "run_pelorus_cluster.bat",
                                      "run_cluster_inversion.bat"}));
  // The bounds model is derived before the reference model, and both extractions come before
  // pelorus and corvex.
  EXPECT_EQ(text_of(files, "run_inversion.bat"),
            "Gimlet mesh b.den grav3d_bounds.den 1 2 1 2 1 2 -Bounds rocks.txt\r\n"
            "Gimlet mesh ref.den grav3d_ref.den 1 2 1 2 1 2 -Ref rocks.txt\r\n"
            "pelorus pelorus.inp\r\n"
            "corvex corvex.inp\r\n"
            "Chisel grav.obs corvex.pre error.dat mesh\r\n");
}

TEST(CorvexFiles, RockApplicationChoosesWhichModelIsDerived) {
  inversion_definition d = corvex_definition({1, -1, -1, -1, -1, -1});
  const checked_values c = with_rock_models(d, "ref.sus", "b.sus");
  // The definition is changed after the run is built and the output is expected to follow, so the
  // test relies on the run seeing the definition's current values.
  const inversion_run run{d, c, output_mode::update, 3, 4, 5, ""};

  // Only the reference model is derived, so the input names "mag3d_ref.sus" while the bounds file
  // keeps its own name.
  d.rock_properties_application = 1;  // reference only
  std::string input = inversion_input_file(run, 0).text;
  EXPECT_NE(input.find("\r\nmag3d_ref.sus\r\nb.sus\r\n"), std::string::npos) << input;
  EXPECT_TRUE(text_of(run_batch_files(run), "run_inversion.bat")
                  .starts_with("Gimlet mesh ref.sus mag3d_ref.sus 1 3 1 4 1 5 -Ref rocks.txt\r\n"
                               "pelorus pelorus.inp\r\n"));

  // The roles swap: the reference stays "ref.sus" and only the bounds become "mag3d_bounds.sus".
  d.rock_properties_application = 2;  // bounds only
  input = inversion_input_file(run, 0).text;
  EXPECT_NE(input.find("\r\nref.sus\r\nmag3d_bounds.sus\r\n"), std::string::npos) << input;
  EXPECT_TRUE(
      text_of(run_batch_files(run), "run_inversion.bat")
          .starts_with("Gimlet mesh b.sus mag3d_bounds.sus 1 3 1 4 1 5 -Bounds rocks.txt\r\n"
                       "pelorus pelorus.inp\r\n"));
}

TEST(CorvexFiles, VariationNamesTheParentsMatricesAndItsData) {
  inversion_definition d = corvex_definition({1, 20, -1, -1, -1, -1});
  const checked_values c = checked_types(d);

  // A variation names the parent's data and matrices with a "..\\" prefix and writes only two
  // batch files.
  inversion_run run{d, c, output_mode::variation, 2, 2, 2, ""};
  std::string input = inversion_input_file(run, 0).text;
  EXPECT_NE(input.find("\r\n..\\mag.obs\r\n..\\corvex.mtx|..\\Corvex_Tx.mtx\r\n"),
            std::string::npos)
      << input;
  auto files = run_batch_files(run);
  EXPECT_EQ(names_of(files), (std::vector<std::string>{"run_corvex.bat", "run_magerror.bat"}));
  EXPECT_EQ(text_of(files, "run_corvex.bat"),
            "corvex corvex.inp\r\nChisel ..\\mag.obs corvex.pre error.dat ..\\mesh\r\n");

  // With its own data the variation names "mag.obs" bare, while the matrices stay the parent's.
  run.output_mode = output_mode::variation_with_data;
  input = inversion_input_file(run, 0).text;
  EXPECT_NE(input.find("\r\nmag.obs\r\n..\\corvex.mtx|..\\Corvex_Tx.mtx\r\n"), std::string::npos)
      << input;
  files = run_batch_files(run);
  EXPECT_EQ(text_of(files, "run_magerror.bat"), "Chisel mag.obs corvex.pre error.dat ..\\mesh\r\n");
}

TEST(CorvexFiles, VariationOfThreeComponentDataNamesTheParentsMatrices) {
  inversion_definition d = corvex_definition({100, -1, -1, -1, -1, -1});
  const checked_values c = checked_types(d);
  // Each of the three matrix names in the "|" list gets its own "..\\" prefix.
  const inversion_run run{d, c, output_mode::variation, 2, 2, 2, ""};
  const std::string input = inversion_input_file(run, 0).text;
  EXPECT_NE(
      input.find("\r\n..\\mag.obs\r\n..\\Corvex_Tx.mtx|..\\Corvex_Ty.mtx|..\\Corvex_Tz.mtx\r\n"),
      std::string::npos)
      << input;

  // Outside a variation the three names stand alone.
  const inversion_run create{d, c, output_mode::create, 2, 2, 2, ""};
  EXPECT_NE(inversion_input_file(create, 0).text.find(
                "\r\nmag.obs\r\nCorvex_Tx.mtx|Corvex_Ty.mtx|Corvex_Tz.mtx\r\n"),
            std::string::npos);
}

// Angles from north go into the mesh's axes, whose +y lies at map azimuth +30: the data's
// north (the map's) at -30, lines at azimuth 45.5 on the map at 15.5.
TEST(CorvexFiles, DataTypesLineCarriesTheRotationOrTheLineAzimuth) {
  // The expected lines follow from rotation 30: types 5 and 6 append "0 -30.0"; types 3 and 4
  // append the calculation type 22, then 0, then the azimuth 45.5 - 30 = 15.5, or 45.5 when not
  // rotated; unrotated type 5 is the code alone.
  struct type_case {
    std::array<int32_t, 6> types;
    bool rotated;
    std::string line;
  };
  const std::vector<type_case> cases{
      {{5, -1, -1, -1, -1, -1}, true, "5 0 -30.0"},
      {{5, -1, -1, -1, -1, -1}, false, "5"},
      {{6, 2, -1, -1, -1, -1}, true, "6 2 0 -30.0"},
      {{3, -1, -1, -1, -1, -1}, true, "3 22 0 15.5"},  // the calculation type before the azimuth
      {{4, -1, -1, -1, -1, -1}, false, "4 22 0 45.5"},
  };
  for (const auto& t : cases) {
    inversion_definition d = corvex_definition(t.types);
    d.line_azimuth = 45.5f;
    // Only types 3 and 4 carry the calculation type, so only their cases set it.
    if (t.types[0] == 3 || t.types[0] == 4) d.calculation_data_types[0] = 22;
    if (t.rotated) {
      // A defined value of -1 turns the rotation on; the third-component test uses 0 for off.
      d.point_transform.defined = -1;
      d.point_transform.rotation = 30;
    }
    const checked_values c = checked_types(d);
    const inversion_run run{d, c, output_mode::create, 2, 2, 2, ""};
    const std::string text = sensitivity_input_file(run)->text;
    EXPECT_TRUE(text.ends_with("\r\n" + t.line + "\r\n")) << text;
  }
}

TEST(CorvexFiles, PositivityAndIntervalFollowTheTolerance) {
  struct positivity_case {
    int32_t first_type, flag;
    float interval;
    std::string line;
  };
  // The third field depends on the data type and the flag: flag 0 gives 0 for gravity (code 0) and
  // 1 for codes 1 and 100, flag 1 gives -1, flag 2 gives 0, flag 3 on gravity gives 1; a nonzero
  // interval is appended as "  12.5".
  const std::vector<positivity_case> cases{
      {0, 0, 0, " 1  0.02 0"},           {1, 0, 0, " 1  0.02 1"}, {100, 0, 0, " 1  0.02 1"},
      {1, 1, 0, " 1  0.02 -1"},          {1, 2, 0, " 1  0.02 0"}, {0, 3, 0, " 1  0.02 1"},
      {0, 0, 12.5f, " 1  0.02 0  12.5"},
  };
  for (const auto& p : cases) {
    inversion_definition d = corvex_definition({p.first_type, -1, -1, -1, -1, -1});
    d.positivity_flag = p.flag;
    d.integration_interval = p.interval;
    const checked_values c = checked_types(d);
    const inversion_run run{d, c, output_mode::create, 2, 2, 2, ""};
    const std::string text = inversion_input_file(run, 0).text;
    // second_end is the end of the second line, so the substring taken is the third line, the
    // positivity line.
    const auto second_end = text.find("\r\n", text.find("\r\n") + 2);
    EXPECT_EQ(text.substr(second_end + 2, text.find("\r\n", second_end + 2) - second_end - 2),
              p.line);
  }
}

// The field's direction of three-component data, in the mesh's axes as the stations are.
TEST(CorvexFiles, ThreeComponentLineGivesTheFieldInTheMeshsAxes) {
  const struct {
    bool rotated;
    double rotation;
    std::string line;
  } cases[] = {{false, 30, "3 1,1,0.2500 2,1,0.4330 3,1,0.8660 RMS"},
               {true, 30, "3 1,1,0.0000 2,1,0.5000 3,1,0.8660 RMS"},
               {true, -60, "3 1,1,0.5000 2,1,0.0000 3,1,0.8660 RMS"}};
  for (const auto& t : cases) {
    inversion_definition d = corvex_definition({100, -1, -1, -1, -1, -1});
    d.mag_inclination = 60;
    d.mag_declination = 30;
    d.point_transform.defined = t.rotated ? -1 : 0;
    d.point_transform.rotation = t.rotation;
    const checked_values c = checked_types(d);
    const inversion_run run{d, c, output_mode::create, 2, 2, 2, ""};
    const std::string text = inversion_input_file(run, 0).text;
    EXPECT_TRUE(text.ends_with("\r\n" + t.line + "\r\n")) << text;
  }
}

TEST(CorvexFiles, SpecifiedWaveletCarriesTheBackgroundTopography) {
  inversion_definition d = corvex_definition({1, -1, -1, -1, -1, -1});
  // The background topography is appended to the wavelet line as "2 0.005 250"; with none, as in
  // the first test, the line is "1 0.001".
  d.background_topo = 250;
  d.wavelet_itol = 2;
  d.wavelet_eps = 0.005f;
  const checked_values c = checked_types(d);
  const inversion_run run{d, c, output_mode::create, 2, 2, 2, ""};
  EXPECT_EQ(sensitivity_input_file(run)->text,
            "mesh\r\nmag.obs\r\nnull\r\n1 1 0\r\nnull\r\ndaub4\r\n2 0.005 250\r\n1\r\n");
}

// Model files are copied into the folder the input stands in (a variation's own folder too),
// so the inputs and the rock extraction lines name each by its name alone, wherever it was
// found; the models derived in the parent folder keep the parent's prefix.
TEST(ModelLines, NameEveryModelFileByItsNameInTheFolder) {
  // Absolute, Windows and relative paths are all expected to reduce to the file name alone.
  const struct {
    const char* name;
    output_mode mode;
    int rock_application;    // -1: no rock property model
    const char* input;       // the model lines of the input
    const char* extraction;  // the first lines of "run_inversion.bat"
  } cases[] = {
      {"a create", output_mode::create, -1,
       "\r\nstart.sus\r\nref.sus\r\nlow.sus\r\n0.0001 1 1 1\r\nweights.sus\r\n0\r\n", "pelorus"},
      {"a variation", output_mode::variation, -1,
       "\r\nstart.sus\r\nref.sus\r\nlow.sus\r\n0.0001 1 1 1\r\nweights.sus\r\n0\r\n", ""},
      {"rock models", output_mode::create, 0,
       "\r\nstart.sus\r\nmag3d_ref.sus\r\nmag3d_bounds.sus\r\n",
       "Gimlet mesh low.sus mag3d_bounds.sus 1 2 1 2 1 2 -Bounds rocks.txt\r\n"
       "Gimlet mesh ref.sus mag3d_ref.sus 1 2 1 2 1 2 -Ref rocks.txt\r\n"},
      {"rock models in a variation", output_mode::variation, 1,
       "\r\nstart.sus\r\n..\\mag3d_ref.sus\r\nlow.sus\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inversion_definition d = corvex_definition({1, -1, -1, -1, -1, -1});
    d.initial_model = "/work/models/start.sus";
    d.weighting_model = "C:\\models\\weights.sus";
    checked_values checked = checked_types(d);
    // with_rock_models resets the rock model name and replaces the checked values; the full rock
    // path set next still appears as "rocks.txt" in the extraction lines.
    if (c.rock_application >= 0) {
      checked = with_rock_models(d, "/work/models/ref.sus", "../models/low.sus");
      d.rock_property_model = "/work/rocks/rocks.txt";
      d.rock_properties_application = c.rock_application;
    } else {
      d.reference_model = "/work/models/ref.sus";
      d.model_bounds[0] = "../models/low.sus";
      checked.reference_model_used = checked.bounds_model_used = true;
    }
    const inversion_run run{d, checked, c.mode, 2, 2, 2, ""};
    const std::string input = inversion_input_file(run, 0).text;
    EXPECT_NE(input.find(c.input), std::string::npos) << input;
    const std::string batch = text_of(run_batch_files(run), "run_inversion.bat");
    // An empty extraction marks the variation cases, whose batch text is not checked.
    if (*c.extraction != 0) {
      EXPECT_TRUE(batch.starts_with(c.extraction)) << batch;
    }
  }
}

}  // namespace
}  // namespace ostrel::kestrel

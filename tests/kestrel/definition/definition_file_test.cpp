/*
 * Tests the text form of an inversion definition in both directions. The writer turns a definition
 * into CRLF-ended "Key: values" lines, optional calculation-type and coordinate-transform blocks,
 * and a trailing [Comments] description. The reader parses such a file back, by key for versioned
 * files and by position for older ones. A file that is saved, read and saved again must be
 * identical byte for byte, and values must come back within their written decimals. The group
 * argument decides which blocks are taken, every refused file leaves the definition exactly as it
 * was with one message, and a failed write neither leaves a partial file nor damages an older one.
 */
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "common/recording_prompt.h"
#include "common/text_helpers.h"
#include "definition_fields.h"
#include "kestrel/definition/definition_file_reader.h"
#include "kestrel/definition/definition_file_writer.h"
#include "sample_definitions.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

using ostrel::test::read_file;
using ostrel::test::ScratchFolder;
using ostrel::test::write_file;

// Reads a definition file of the given text into the definition.
int read_text(const std::string& text, inversion_definition& d, RecordingPrompt& messages,
              int group = all_definitions) {
  // Each call writes into its own scratch folder, which exists only for that one read.
  ScratchFolder folder;
  write_file(folder / "definition.inp", text);
  return read_inversion_parameter_file(folder / "definition.inp", group, d, messages);
}

// Fresh form defaults, the state a definition has before any file is read.
inversion_definition defaults() {
  inversion_definition d;
  init_form_inversion_parameters(d);
  return d;
}

// The sample's text must match the stored fixture byte for byte, and writing also sets the
// calculation type count on the definition.
TEST(DefinitionFileWriter, WritesEveryKeyInItsPlace) {
  inversion_definition d = test::sample_definition();
  EXPECT_EQ(inversion_definition_text(d),
            read_file(ostrel::test::data_path("kestrel/definition/full_definition.inp")));
  EXPECT_EQ(d.calculation_data_type_count, 2);  // the codes before the first negative one
}

TEST(DefinitionFileWriter, LeavesOutWhatIsNotThere) {
  inversion_definition d = defaults();
  // LF, CR and CRLF in the description all come out as CRLF lines in the comments block.
  d.description = "one\nline ends\rof every kind\r\n";
  const std::string text = inversion_definition_text(d);
  // Defaults hold no calculation types and no defined transform, so neither block is written.
  EXPECT_EQ(text.find("Calculation data types"), std::string::npos);
  EXPECT_EQ(text.find("[Coordinate transform]"), std::string::npos);
  EXPECT_TRUE(text.ends_with(
      "Use Cluster Controller: 1\r\n[Comments]\r\none\r\nline ends\r\nof every kind\r\n\r\n"));
  // These lines fix the exact spacing and decimal counts the writer uses for default values.
  EXPECT_NE(text.find("Background removal  : 0 0.0000 0.0000E\r\n"), std::string::npos);
  EXPECT_NE(text.find("Alpha values: 0.0001 1 1 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("Trade-off parameter:  1\r\nMisfit tolerance:  0.02\r\n"), std::string::npos);
}

TEST(DefinitionFileWriter, AskTheTransformComponentWhetherTheTransformIsUsed) {
  // set clears defined, so the writer, which asks this transformer, drops the block even though
  // the sample definition carries a transform.
  struct refusing_transformer : point_transformer {
    void set(point_transform_definition& record) override { record.defined = 0; }
    void reset(point_transform_definition& record) override { record = {}; }
  } transformer;
  inversion_definition d = test::sample_definition();
  EXPECT_EQ(inversion_definition_text(d, &transformer).find("[Coordinate transform]"),
            std::string::npos);
}

TEST(DefinitionFileWriter, ReportsAFileItCannotWrite) {
  ScratchFolder folder;
  RecordingPrompt messages;
  inversion_definition d = defaults();
  const auto path = folder / "missing" / "definition.inp";
  EXPECT_EQ(save_inversion_parameters(path, d, messages), -1);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"An error occurred while writing the parameters file: "
                                     "cannot create '" +
                                     path.string() + "': No such file or directory"});

  // A file that cannot be written to its end (the process may write only 100 bytes) is
  // reported and not left behind half written.
  messages.clear();
  // RLIMIT_FSIZE caps the file size at 100 bytes. SIGXFSZ is ignored so that going past the cap
  // makes the write fail with EFBIG ("File too large") instead of ending the process. Both
  // settings are restored right after the save, so later tests run without the cap.
  struct rlimit saved_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small_limit = saved_limit;
  small_limit.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  const int status = save_inversion_parameters(folder / "cut.inp", d, messages);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"An error occurred while writing the parameters file: "
                                     "cannot write '" +
                                     (folder / "cut.inp").string() + "': File too large"});
  // The partly written file is removed after the failure.
  EXPECT_FALSE(std::filesystem::exists(folder / "cut.inp"));

  // Overwriting a definition file that was there before leaves no cut-off copy either (read
  // later, it would load its first keys and the defaults for the rest without a word): the
  // older file stays as it was.
  const std::string older = "Version 3.0\r\n[Comments]\r\nan older definition\r\n";
  write_file(folder / "old.inp", older);
  messages.clear();
  // The signal is ignored again because the previous call restored the saved handler.
  std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  const int overwrite_status = save_inversion_parameters(folder / "old.inp", d, messages);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);
  EXPECT_EQ(overwrite_status, -1);
  EXPECT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(read_file(folder / "old.inp"), older);
  // and no temporary file is left beside it
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(DefinitionFile, SavedReadAndSavedAgainIsTheSameFile) {
  ScratchFolder folder;
  RecordingPrompt messages;
  inversion_definition window_defaults = defaults();
  window_defaults.first_data_line = {1, 1};  // the reader makes a first line of 0 into 1
  window_defaults.read_step = {1, 1};
  // Each definition is copied into saved, so the adjustments below change only the copy.
  for (inversion_definition saved : {test::sample_definition(), window_defaults}) {
    ASSERT_EQ(save_inversion_parameters(folder / "first.inp", saved, messages), 0);
    // A description that differs from the saved one shows that reading replaces it and does not
    // keep it.
    inversion_definition read = defaults();
    read.description = "an older description";
    ASSERT_EQ(read_inversion_parameter_file(folder / "first.inp", all_definitions, read, messages),
              0);
    ASSERT_EQ(save_inversion_parameters(folder / "second.inp", read, messages), 0);
    EXPECT_EQ(read_file(folder / "first.inp"), read_file(folder / "second.inp"));
    // Every value is written exactly in its decimals, so every field reads back equal, but
    // for what the file does not hold: the file has always three data types and only the
    // calculation types before the first unused one, its weights are trimmed, and the
    // bottom of the z extension is worked out again when the mesh is loaded.
    if (saved.obs_data_type_count == 1) saved.obs_data_type_count = 3;
    // The sample counts two calculation types, so entry 3 lies past the first unused code and is
    // not in the file; copying it makes the comparison ignore it.
    read.calculation_data_types[3] = saved.calculation_data_types[3];
    saved.smoothness_weights = trim_blanks(saved.smoothness_weights);
    read.range_min[axis_z_extension] = saved.range_min[axis_z_extension];
    // changed_fields names each field that differs, so a failure shows which ones; == then
    // compares the whole struct.
    EXPECT_EQ(test::changed_fields(saved, read), (std::map<std::string, std::string>{}));
    EXPECT_TRUE(read == saved);
  }
  // None of the saves or reads showed a message.
  EXPECT_TRUE(messages.entries().empty());
}

TEST(DefinitionFile, ValuesWithMoreDigitsThanWrittenReadBackWithinTheirDecimals) {
  ScratchFolder folder;
  RecordingPrompt messages;
  inversion_definition saved = test::sample_definition();
  // Each value below has more digits than the writer keeps, so the tolerances are half a unit in
  // the last written decimal.
  saved.range_min[0] = 1.0 / 3;
  saved.range_max[1] = -987654.123456789;
  saved.trade_off_parameter = 1.0f / 3;
  saved.alpha_s = 1e-7f;
  saved.alpha_v = 12345678;
  saved.background_topo = no_background_topo;
  saved.mag_intensity = 57123.456f;
  saved.weighting_beta = 2.345f;
  saved.wavelet_eps = 0.000123456f;
  saved.point_transform.x_scale = 1.0 / 7;
  saved.obs_data_base_value = 978000.1;  // no 32-bit real holds it: 978000.125 there
  ASSERT_EQ(save_inversion_parameters(folder / "first.inp", saved, messages), 0);
  inversion_definition read = defaults();
  // Group 0 takes every key and the transform as well, as the group test below shows.
  ASSERT_EQ(read_inversion_parameter_file(folder / "first.inp", 0, read, messages), 0);
  ASSERT_EQ(save_inversion_parameters(folder / "second.inp", read, messages), 0);
  // Saving the read values again gives the same text, so rounding happens only once, on the first
  // save.
  EXPECT_EQ(read_file(folder / "first.inp"), read_file(folder / "second.inp"));

  EXPECT_CLOSE(saved.range_min[0], read.range_min[0], 0.5e-6);
  EXPECT_CLOSE(saved.range_max[1], read.range_max[1], 0.5e-7);
  EXPECT_CLOSE(saved.trade_off_parameter, read.trade_off_parameter, 0.5e-7);
  EXPECT_EQ(read.alpha_s, 1e-7f);
  // Seven significant digits round 12345678 to 12345680.
  EXPECT_EQ(read.alpha_v, 12345680);  // seven significant digits
  EXPECT_EQ(read.background_topo, no_background_topo);
  EXPECT_CLOSE(saved.mag_intensity, read.mag_intensity, 0.005);
  EXPECT_CLOSE(saved.weighting_beta, read.weighting_beta, 0.005);
  EXPECT_CLOSE(saved.wavelet_eps, read.wavelet_eps, 0.5e-5);
  EXPECT_CLOSE(saved.point_transform.x_scale, read.point_transform.x_scale, 1e-15);
  // Four written decimals are enough for the double to read back exactly.
  EXPECT_EQ(read.obs_data_base_value, 978000.1);
  EXPECT_NE(read_file(folder / "first.inp").find("Obs data base value: 978000.1000\r\n"),
            std::string::npos);
}

TEST(DefinitionFileReader, TakesTheTransformOnlyForTheInversionParameters) {
  ScratchFolder folder;
  RecordingPrompt messages;
  write_file(folder / "full.inp",
             read_file(ostrel::test::data_path("kestrel/definition/full_definition.inp")));
  // Groups 0 and 1 take the transform; groups 2 to 4 leave it undefined, while the other keys are
  // read for every group.
  for (int group : {0, 1, 2, 3, 4}) {
    inversion_definition d = defaults();
    ASSERT_EQ(read_inversion_parameter_file(folder / "full.inp", group, d, messages), 0);
    EXPECT_EQ(d.point_transform.is_defined(), group <= 1) << group;
    EXPECT_EQ(d.inversion_method, inversion_method::ubc_magnetic_v5)
        << group;  // every key is read whatever the group
    // The comment lines are joined with CRLF, an empty line kept, with no line end after the last
    // one.
    EXPECT_EQ(d.description, "Ridge survey, second pass\r\n\r\nTopography from the 2019 lidar");
  }
}

TEST(DefinitionFileReader, ReadsEachKeyByItsRules) {
  const std::string head = "Version 3.0\r\n";
  RecordingPrompt messages;
  // Each case is the text that follows the version line, plus a check of the fields it should set.
  struct read_case {
    const char* text;
    void (*check)(const inversion_definition&);
  };
  const read_case cases[] = {
      {"Refinement Mode: 1 ! 0=simple, 1=refined\r\nData file type: 1 ! 0=point, 1=grid\r\n",
       [](const inversion_definition& d) {
         EXPECT_EQ(d.refinement_mode, refinement_mode::refined);
         EXPECT_EQ(d.data_file_type, 1);
       }},
      {"Obs data types  : 1 -1 -1\r\n",
       [](const inversion_definition& d) {
         // A version 3 file counts all three listed codes, unused ones included, and the rest of
         // the six entries are filled with -1.
         EXPECT_EQ(d.obs_data_type_count, 3);
         EXPECT_EQ(d.obs_data_types, (std::array<int32_t, 6>{1, -1, -1, -1, -1, -1}));
       }},
      {"Obs data types  : 22 x 3\r\nCalculation data types  : 4 2\r\n",
       [](const inversion_definition& d) {
         // The obs list stops at the non-number "x", so only 22 is taken; the calculation list "4
         // 2" counts 2 and is padded with -1.
         EXPECT_EQ(d.obs_data_type_count, 1);
         EXPECT_EQ(d.obs_data_types[0], 22);
         EXPECT_EQ(d.calculation_data_type_count, 2);
         EXPECT_EQ(d.calculation_data_types, (std::array<int32_t, 6>{4, 2, -1, -1, -1, -1}));
       }},
      {"Obs data types  : 1 2 3 4 5 6 20 21\r\n",
       [](const inversion_definition& d) {
         EXPECT_EQ(d.obs_data_type_count, 6);  // the list holds six codes
         EXPECT_EQ(d.obs_data_types, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
       }},
      {"inversion method: 2\r\nInversion Method: 2\r\n",
       [](const inversion_definition& d) {
         // Key names match without regard to case, and both lines give 2.
         EXPECT_EQ(d.inversion_method, inversion_method::corvex);
       }},
      {"Obs data file  : C:\\data\\obs: east.csv  \r\nInitial model:\r\n",
       [](const inversion_definition& d) {
         // Only the first colon separates key from value, so a path that holds a colon is kept
         // whole with its trailing blanks cut; an empty value gives an empty name.
         EXPECT_EQ(d.data_files[0], "C:\\data\\obs: east.csv");
         EXPECT_EQ(d.initial_model, "");
       }},
      {"X Range: 1000\r\nZ Range: 0 10 2 5 1.5 3\r\n",
       [](const inversion_definition& d) {
         // A one-value X line leaves max, size and count at 0; the six-value Z line puts its last
         // two values in cell_size[3] and cell_count[3].
         EXPECT_EQ(d.range_min[0], 1000);
         EXPECT_EQ(d.range_max[0], 0);
         EXPECT_EQ(d.cell_size[0], 0);
         EXPECT_EQ(d.cell_count[0], 0);
         EXPECT_EQ(d.cell_size[3], 1.5);
         EXPECT_EQ(d.cell_count[3], 3);
       }},
      {"Output Debug Information: -1\r\nNumber of Threads: -3\r\n",
       [](const inversion_definition& d) {
         // Negative values are raised to 0 for both keys.
         EXPECT_EQ(d.output_debug_information, 0);
         EXPECT_EQ(d.number_of_threads, 0);
       }},
      {"Output Debug Information: 1\r\nNumber of Threads: 12.5\r\n",
       [](const inversion_definition& d) {
         EXPECT_EQ(d.output_debug_information, 1);
         // A real value for an integer key is rounded, not refused.
         EXPECT_EQ(d.number_of_threads, 12);  // halves go to the even number
       }},
      {"Obs data definitions: 0 1 0 2 3 4 5 6 7 8\r\nTopo data definitions: -4 0 0 1 2 3\r\n",
       [](const inversion_definition& d) {
         // A first line below 1 (0 on the obs line, -4 on the topo line) and a step of 0 become 1.
         // The obs line's seventh value, 5, is its z column, and the topo line's last value, 3, is
         // its z column.
         EXPECT_EQ(d.first_data_line, (std::array<int32_t, 2>{1, 1}));
         EXPECT_EQ(d.read_step, (std::array<int32_t, 2>{1, 1}));
         EXPECT_EQ(d.data_columns, (std::array<int32_t, 3>{6, 7, 99}));  // no eleventh value
         EXPECT_EQ(d.extra_value_column, 8);
         EXPECT_EQ(d.z_column, (std::array<int32_t, 2>{5, 3}));
       }},
      {"Obs data definitions: 3 1 2 2 3 4 5 6 7 8 none\r\nDepth weighting: 1 1 2 50\r\n",
       [](const inversion_definition& d) {
         // "none" after ten values is not a number, so the third data column keeps the 99 set
         // before the read; the depth line's fourth value is znot.
         EXPECT_EQ(d.data_columns[2], 99);
         EXPECT_EQ(d.weighting_znot, 50);
         EXPECT_EQ(d.smoothness_method, 1);  // no fifth value
       }},
      {"Smoothness weighting: 1  4, 2 ,1 \r\nSensor height definitions: 1 2.5\r\nTopo offset: "
       "7\r\n",
       [](const inversion_definition& d) {
         // The weights keep their inner spaces and commas but lose outer blanks; the sensor line's
         // second value and the topo offset fill elevation offsets 0 and 1.
         EXPECT_EQ(d.smoothness_weighting, 1);
         EXPECT_EQ(d.smoothness_weights, "4, 2 ,1");
         EXPECT_EQ(d.elevation_offsets, (std::array<float, 3>{2.5f, 7, 0}));
       }},
      {"Background removal  : 1 2.5 -100000000331813535000000000000000.0000E\r\n",
       [](const inversion_definition& d) { EXPECT_EQ(d.background_topo, -1.0e32f); }},
      {"Topo type: 0\r\n[Comments]\r\n\r\n  Topo type: 1\r\nInversion method: 0\r\n",
       [](const inversion_definition& d) {
         // Lines after [Comments] go only to the description, with leading blanks cut and no
         // trailing CRLF; the method stays at the defaults' value.
         EXPECT_EQ(d.topo_type,
                   topography_type::data_file);  // the description never changes settings
         EXPECT_EQ(d.inversion_method, inversion_method::corvex);
         EXPECT_EQ(d.description, "Topo type: 1\r\nInversion method: 0");
       }},
      {"Topo type: 1\nTile order: 1 0 1\n",
       [](const inversion_definition& d) {
         // Bare LF line ends are read like CRLF.
         EXPECT_EQ(d.topo_type, topography_type::mesh_top);
         EXPECT_EQ(d.tile_order, (std::array<int32_t, 3>{1, 0, 1}));
         EXPECT_EQ(d.description, "kept");  // no "[Comments]" line
       }},
  };
  // Each case starts from defaults with three marker values set, so a check can tell a value the
  // file wrote from one it left alone.
  for (const auto& c : cases) {
    inversion_definition d = defaults();
    d.data_columns[2] = 99;
    d.smoothness_method = 1;
    d.description = "kept";
    SCOPED_TRACE(c.text);
    // All cases share one recorder, checked once after the loop.
    ASSERT_EQ(read_text(head + c.text, d, messages), 0);
    c.check(d);
  }
  EXPECT_TRUE(messages.entries().empty());
}

TEST(DefinitionFileReader, ReadsTypeListsOfOlderVersionsWithoutTheirUnusedCodes) {
  RecordingPrompt messages;
  inversion_definition d = defaults();
  // Below version 3 the unused -1 codes are left out of the count, so the same list counts 1 here
  // and 3 under version 3.4; the leading blank line and the spaces before the version are skipped.
  ASSERT_EQ(read_text("\r\n  Version 2.0\r\nObs data types  : 1 -1 -1\r\n", d, messages), 0);
  EXPECT_EQ(d.obs_data_type_count, 1);
  ASSERT_EQ(read_text("Version 3.4\r\nObs data types  : 1 -1 -1\r\n", d, messages), 0);
  EXPECT_EQ(d.obs_data_type_count, 3);
  // A later version is read by its keys, as far as they are known.
  ASSERT_EQ(read_text("Version 7.0\r\nObs data types  : 2 -1\r\nNew key: 5\r\n", d, messages), 0);
  // Version 7.0 counts "2 -1" as one code, and the unknown key is passed over without a message.
  EXPECT_EQ(d.obs_data_type_count, 1);
  EXPECT_EQ(d.obs_data_types[0], 2);
}

TEST(DefinitionFileReader, ReadsTheTransformBlockAboveTheComments) {
  RecordingPrompt messages;
  inversion_definition d = defaults();
  // The transform block is a rotation line, then one line of values per axis: the second line
  // fills the five x values, and the third line's 6 starts the y values.
  ASSERT_EQ(read_text("Version 3.0\r\n[Coordinate transform]\r\n 30 \r\n 1  2  3  4  5\r\n 6\r\n"
                      "[Comments]\r\n",
                      d, messages),
            0);
  const point_transform_definition& t = d.point_transform;
  EXPECT_TRUE(t.is_defined());
  EXPECT_EQ(t.rotation, 30);
  EXPECT_EQ(t.x_source_origin, 1);
  EXPECT_EQ(t.x_scale, 2);
  EXPECT_EQ(t.x_target_origin, 3);
  EXPECT_EQ(t.x_reference_2, 5);
  EXPECT_EQ(t.y_source_origin, 6);
  EXPECT_EQ(t.y_scale, 1);  // a short line leaves the rest as it was

  d = defaults();
  // After [Comments] the block is only description text, and the transform stays undefined.
  ASSERT_EQ(read_text("Version 3.0\r\n[Comments]\r\n[Coordinate transform]\r\n 30\r\n 1\r\n 6\r\n",
                      d, messages),
            0);
  EXPECT_FALSE(d.point_transform.is_defined());
  EXPECT_EQ(d.description, "[Coordinate transform]\r\n30\r\n1\r\n6");
}

TEST(DefinitionFileReader, RefusesBadFilesAndLeavesTheDefinitionAlone) {
  // Every case starts from the full sample, so any partial load would show up as a difference from
  // before.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "The specified file was empty"},
      {"\r\n  \r\n", "The specified file was empty"},
      {"Version 3.0\r\n", "The specified file was empty"},
      {"Version 3.0", "The specified file was empty"},
      {"Version 3.0\r\nInversion method: 1\r\nMaximum iterations: 3000000000\r\n",
       "An error occured while reading the parameters: Overflow"},
      {"Version 3.0\r\nInversion method: 1\r\nLine azimuth: 1e39\r\n",
       "An error occured while reading the parameters: Overflow"},
      {"Version 1e12\r\nInversion method: 1\r\n",
       "An error occured while reading the parameters: Overflow"},
      // Values that are not finite would pass as ranges, sizes and errors.
      {"Version 3.0\r\nX Range: nan 1000 10 100\r\n",
       "An error occured while reading the parameters: the value 'nan' is not a finite number"},
      {"Version 3.0\r\nError percent and floor: 5 -INF\r\n",
       "An error occured while reading the parameters: the value '-INF' is not a finite number"},
      {"Version 3.0\r\nX Range: 0 1e999 10 100\r\n",
       "An error occured while reading the parameters: Overflow"},
      // Not definitions at all, read as older positional files.
      {"x,y,value\r\n1,2,3\r\n4,5,6\r\n", "Vizor cannot handle this file format"},
      {"x,y,value\r\n1,2,3\r\n",
       "An error occured while reading the parameters: Input past end of file"},
  };
  // "Empty" covers no text, blank lines only, and a version line with nothing after it, with or
  // without its CRLF. 3000000000 is too large for a 32-bit int, 1e39 and 1e999 are too large for
  // their reals, and version 1e12 overflows as well. Of the two CSV texts read by position, the
  // longer one fails as an unknown format and the shorter one runs out of input.
  for (const auto& c : cases) {
    RecordingPrompt messages;
    inversion_definition d = test::sample_definition();
    const inversion_definition before = d;
    // Each case must return -1, show exactly one message, and leave the definition equal to its
    // copy.
    EXPECT_EQ(read_text(c.text, d, messages), -1) << c.text;
    EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message}) << c.text;
    EXPECT_TRUE(d == before) << c.text;
  }
}

TEST(DefinitionFileReader, ReportsAFileItCannotOpen) {
  ScratchFolder folder;
  RecordingPrompt messages;
  inversion_definition d = defaults();
  // The message quotes the path and the system's error text.
  EXPECT_EQ(read_inversion_parameter_file(folder / "none.inp", 0, d, messages), -1);
  EXPECT_EQ(messages.last_text(), "An error occured while reading the parameters: cannot open '" +
                                      (folder / "none.inp").string() +
                                      "': No such file or directory");
  // A folder opens but is no definition: it is refused as one, not read as an empty file.
  std::filesystem::create_directory(folder / "folder.inp");
  // A directory is refused by its file type.
  EXPECT_EQ(read_inversion_parameter_file(folder / "folder.inp", 0, d, messages), -1);
  EXPECT_EQ(messages.last_text(), "An error occured while reading the parameters: cannot read '" +
                                      (folder / "folder.inp").string() +
                                      "': it is not a regular file");
}

}  // namespace
}  // namespace ostrel::kestrel

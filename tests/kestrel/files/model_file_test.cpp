/*
 * Checks write_model_file and read_inversion_model. Writer output is compared with a fixture, or
 * with expected_model_text, which rebuilds the text by the same rule: the window's cells in y, x,
 * z order, one value a line, with CRLF ends. read_model_text reads with scale 1 and a null of
 * minus infinity, so values come back as the file holds them, placed by model_cell_index. Reader
 * cases cover text and binary files, multicomponent files that ask through the prompt, layered
 * meshes and refusals. Round trips join the writer and the reader.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/error_message.h"
#include "common/number_format.h"
#include "files_test_support.h"
#include "kestrel/files/existing_model_reader.h"
#include "kestrel/files/model_file_writer.h"
#include "support/failure_text.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// Only the counts are set; no arrays are allocated.
inversion_mesh mesh_of(int nx, int ny, int nz) {
  inversion_mesh mesh;
  mesh.nx = nx;
  mesh.ny = ny;
  mesh.nz = nz;
  return mesh;
}

struct model_read {
  int status = 0;
  std::vector<float> values;
  RecordingPrompt prompt;
  std::string path;  // of the file read, gone once read
};

// Reads the text as a model of scale 1 that has no null value: the values as the file holds
// them.
void read_model_text(std::string_view text, const inversion_mesh& mesh, model_read& r) {
  // read_inversion_model takes a mutable mesh, so a copy is passed. The values are moved out
  // whatever the status.
  test::ScratchFolder folder;
  test::write_file(folder / "model", text);
  inversion_mesh read_onto = mesh;
  inversion_model model;
  model.model_path = r.path = (folder / "model").string();
  model.model_scale = 1.0f;
  // Values at or below the null become unknown (see HoldsValuesScaledAndNullsAsInactive). With
  // minus infinity, every finite value is kept.
  model.model_null = -std::numeric_limits<float>::infinity();
  NullProgress bar;
  r.status = read_inversion_model(read_onto, model, bar, r.prompt);
  r.values = std::move(model.model_values);
}

// The text the writer is to give: the cells of the window in file order (y, x, then z),
// zeros and nulls (the null value -1) as their lines, other values divided by the scale.
std::string expected_model_text(std::span<const float> values, const node_window& w, int ny, int nz,
                                float scale) {
  // A node window becomes zero-based cells by running from first - 1 up to last - 1: nodes 2 to 4
  // give cells 1 and 2.
  std::string expected;
  for (int y = w.y_first - 1; y < w.y_last - 1; ++y)
    for (int x = w.x_first - 1; x < w.x_last - 1; ++x)
      for (int z = w.z_first - 1; z < w.z_last - 1; ++z) {
        const float v = values[model_cell_index(nz, ny, z, y, x)];
        // !(v > unknown_value) holds for unknown_value, for anything below it and for NaN. Each of
        // these is written as the null, -1.
        expected += v == 0.0f              ? " 0.00000E+00\r\n"
                    : !(v > unknown_value) ? " -1.00000E+00\r\n"
                                           : " " + format_number(v / scale, "0.00000E+00") + "\r\n";
      }
  return expected;
}

// Writes the window of the model (null value -1) as "model" in the folder; returns its text.
std::string written_model_text(const test::ScratchFolder& folder, std::span<const float> values,
                               const node_window& w, int nx, int ny, int nz, float scale) {
  NullProgress bar;
  // The null value written is always -1.
  write_model_file(folder / "model", w, nx, ny, nz, values, -1, scale, bar);
  return test::read_file(folder / "model");
}

// The window covers x cells 1 and 2, y cells 0 and 1 and z cells 0 and 1, exactly the eight cells
// set here, so the 7777 fill never appears. With scale 1E6, 2500 is written as 2.50000E-03.
TEST(ModelFileWriter, WritesAWindowWithScaleAndInactiveCells) {
  const int nx = 3, ny = 2, nz = 2;
  std::vector<float> values(nx * ny * nz, 7777.0f);
  const auto at = [&](int z, int y, int x) -> float& {
    return values[model_cell_index(nz, ny, z, y, x)];
  };
  at(0, 0, 1) = 2500;
  at(1, 0, 1) = -1.0E32f;
  at(0, 0, 2) = -990000;
  at(1, 0, 2) = 0;
  at(0, 1, 1) = 1;
  at(1, 1, 1) = 123456789;
  at(0, 1, 2) = -1.5E32f;
  at(1, 1, 2) = -2500;
  test::ScratchFolder folder;
  NullProgress bar;
  write_model_file(folder / "model.sus", {2, 4, 1, 3, 1, 3}, nx, ny, nz, values, -1.0f, 1.0E6f,
                   bar);
  EXPECT_EQ(test::read_file(folder / "model.sus"),
            test::read_file(test::data_path("kestrel/files/model_window.sus")));
}

// Random values with binary exponents from -40 to 30, at scale 1: each line must be what
// format_number gives with the same pattern. +0 has its fixed line, and -0 is formatted like any
// other value.
TEST(ModelFileWriter, WritesEachValueAsThePatternFormatterDoes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
  std::uniform_int_distribution<int> exponent(-40, 30);
  std::vector<float> values;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const float v = std::ldexp(mantissa(random), exponent(random));
    values.push_back(v);
    expected += " " + format_number(v, "0.00000E+00") + "\r\n";
  }
  values.push_back(0.0f);
  expected += " 0.00000E+00\r\n";
  values.push_back(-0.0f);
  expected += " " + format_number(-0.0f, "0.00000E+00") + "\r\n";
  test::ScratchFolder folder;
  NullProgress bar;
  const int nz = static_cast<int>(values.size());
  // One column holds every value, so the file order is the vector's order.
  write_model_file(folder / "m", whole_mesh_window(1, 1, nz), 1, 1, nz, values, -1, 1, bar);
  EXPECT_EQ(test::read_file(folder / "m"), expected);
}

// A window up to node 4, where 2 cells have only 3 nodes, is refused before a file is made. A
// 50-byte size limit makes the full write fail, and no file is left.
TEST(ModelFileWriter, RefusesABadWindowAndReportsAFailedWrite) {
  std::vector<float> values(8, 1.0f);
  test::ScratchFolder folder;
  NullProgress bar;
  std::vector<std::string> messages;
  const auto write = [&](const node_window& w) {
    messages.push_back(test::thrown_text<OwnMessage>(
        [&] { write_model_file(folder / "m", w, 2, 2, 2, values, -1, 1, bar); }));
  };
  write({1, 4, 1, 3, 1, 3});
  EXPECT_FALSE(std::filesystem::exists(folder / "m"));
  test::with_file_size_limit(50, [&] { write(whole_mesh_window(2, 2, 2)); });
  EXPECT_FALSE(std::filesystem::exists(folder / "m"));
  EXPECT_EQ(
      messages,
      (std::vector<std::string>{
          "An error occured while writing the model file: the cell window lies outside the model",
          "An error occured while writing the model file: cannot write '" +
              (folder / "m").string() + "': File too large"}));
}

// File order runs y outer, x middle and z inner, while the model places each value by
// model_cell_index, so expected is filled by mapping each file position through it. The texts are
// one value a line, a mix of separators with words after the twelfth value, and CR line ends.
TEST(ModelFileReader, ReadsAnyNumberOfValuesALineInMeshOrder) {
  const auto mesh = mesh_of(2, 2, 3);
  // File order: y outer, x middle, z inner.
  const std::vector<float> file_values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<float> expected(12);
  std::size_t i = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int z = 0; z < 3; ++z) expected[model_cell_index(3, 2, z, y, x)] = file_values[i++];
  for (const char* text : {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n",
                           "1 2 3 4 5\n\n6,7;8\t9 10\r\n11 12 and what follows",
                           "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12"}) {
    model_read r;
    read_model_text(text, mesh, r);
    ASSERT_EQ(r.status, 0) << text << testing::PrintToString(test::messages_of(r.prompt));
    EXPECT_EQ(r.values, expected) << text;
  }
}

// A short file, a word, an empty field between two commas and a leading token of letters are each
// refused, naming the line the bad value is on. 1e39 is beyond a 32-bit real.
TEST(ModelFileReader, RefusesShortFilesAndValuesThatAreNotNumbers) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1 2 3\n4 5\n", "Unexpected end of file was encountered while reading the model file"},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n",
       "Unexpected end of file was encountered while reading the model file"},
      {"1 2\nabc 4 5 6\n",
       "An error occurred while reading the model file : \nthe value 'abc' on line 2 is not a "
       "number"},
      {"1,,2 3 4 5 6\n",
       "An error occurred while reading the model file : \nthe value '' on line 1 is not a number"},
      {"UBC\t1 2 3 4 5 6\n",
       "An error occurred while reading the model file : \nthe value 'UBC' on line 1 is not a "
       "number"},
      // Beyond a 32-bit real the value would be held as infinity and written back as such.
      {"1 2 3\n4 1e39 6\n",
       "An error occurred while reading the model file : \nthe value '1e39' on line 2 is beyond "
       "the range of a 32-bit real"},
  };
  for (const auto& c : cases) {
    model_read r;
    read_model_text(c.text, mesh_of(1, 2, 3), r);
    EXPECT_EQ(r.status, -1) << c.text;
    EXPECT_EQ(test::messages_of(r.prompt), std::vector<std::string>{c.message}) << c.text;
  }

  // A mesh far larger than the file is refused before anything is allocated.
  model_read huge;
  // 2000 x 2000 x 500 cells, two thousand million, against three values: the end of the file is
  // reported and no values are kept.
  read_model_text("1 2 3\n", mesh_of(2000, 2000, 500), huge);
  EXPECT_EQ(test::messages_of(huge.prompt),
            std::vector<std::string>{
                "Unexpected end of file was encountered while reading the model file"});
  EXPECT_TRUE(huge.values.empty());
}

// Each case gives more values than the mesh takes. The binary file is a four-byte header followed
// by seven raw floats. The layered mesh takes one value for the sea, one for the air and one for
// each earth cell: 1 + 1 + 2 x 2 = 6.
TEST(ModelFileReader, RefusesAModelOfMoreValuesThanTheMeshTakes) {
  std::string binary = "UBC";
  binary += '\x03';
  const std::vector<float> stored(7, 0.5f);
  binary.append(reinterpret_cast<const char*>(stored.data()), stored.size() * 4);
  std::string many;
  for (int i = 0; i < 250; ++i) many += "0.25\n";
  auto layered = mesh_of(2, 1, 4);
  layered.mesh_format = 1;
  layered.air_cells = 1;
  layered.sea_cells = 1;
  struct Case {
    const char* what;
    std::string text;
    inversion_mesh mesh;
    const char* held;  // what the message says the file holds, and the mesh takes
  };
  const Case cases[] = {
      {"a value a line", "1\n2\n3\n4\n5\n6\n7\n", mesh_of(1, 2, 3),
       "holds 7 values where the existing mesh has 6 cells"},
      {"on the last value's line", "1 2 3\n4 5 6 7\n", mesh_of(1, 2, 3),
       "holds 7 values where the existing mesh has 6 cells"},
      {"separated by commas, before a note", "1,2,3\n4,5,6;7\n\n8 9 end 10\n", mesh_of(1, 2, 3),
       "holds 9 values where the existing mesh has 6 cells"},
      {"many more", many, mesh_of(1, 2, 3), "holds 250 values where the existing mesh has 6 cells"},
      {"binary", binary, mesh_of(1, 2, 3), "holds 7 values where the existing mesh has 6 cells"},
      {"layered", "0.5 -1\n1 2\n3 4\n5\n", layered,
       "holds 7 values where the existing mesh takes 6 (a value for its sea, one for its air and "
       "one for each of its 4 cells below them)"},
  };
  for (const Case& c : cases) {
    model_read r;
    read_model_text(c.text, c.mesh, r);
    EXPECT_EQ(r.status, -1) << c.what;
    EXPECT_EQ(test::messages_of(r.prompt),
              std::vector<std::string>{"The existing inversion model file " + r.path + " " +
                                       c.held + ": it is a model of another mesh"})
        << c.what;
  }

  // Three bracketed groups against two cells count as three values, even with the second component
  // chosen.
  model_read components;
  components.prompt.queue_input("2");
  read_model_text("(1,2)\n(3,4)\n\n(5,6)\n", mesh_of(1, 1, 2), components);
  EXPECT_EQ(components.status, -1);
  EXPECT_EQ(test::messages_of(components.prompt),
            std::vector<std::string>{"The existing inversion model file " + components.path +
                                     " holds 3 values where the existing mesh has 2 cells: it is "
                                     "a model of another mesh"});

  // Blank lines and what is no number after the last value are no values.
  for (const char* text : {"1 2 3\n4 5 6\n\n  \n", "1 2 3\n4 5 6 end 7\n", "1,2,3,4,5,6,\n"}) {
    model_read r;
    read_model_text(text, mesh_of(1, 2, 3), r);
    EXPECT_EQ(r.status, 0) << text << testing::PrintToString(test::messages_of(r.prompt));
  }
}

// The four-byte header is followed by 12 raw floats, which land in the model in the order stored.
// With z fastest, then y, then x, cell (z 1, y 2, x 0) of a model 2 deep and 3 wide is 1 + 2 * 2 =
// 5. A file one byte short reports the end of the file.
TEST(ModelFileReader, ReadsTheBinaryForm) {
  const auto mesh = mesh_of(2, 3, 2);
  std::string bytes = "UBC";
  bytes += '\x03';
  std::vector<float> stored;
  for (int i = 0; i < 12; ++i) stored.push_back(i * 0.5f - 1);
  bytes.append(reinterpret_cast<const char*>(stored.data()), stored.size() * 4);
  model_read r;
  read_model_text(bytes, mesh, r);
  ASSERT_EQ(r.status, 0);
  // Stored z fastest, then y, then x: the order the values are held in.
  EXPECT_EQ(r.values, stored);
  EXPECT_EQ(r.values[model_cell_index(2, 3, 1, 2, 0)], stored[5]);

  model_read short_file;
  read_model_text(bytes.substr(0, bytes.size() - 1), mesh, short_file);
  EXPECT_EQ(test::messages_of(short_file.prompt),
            std::vector<std::string>{
                "Unexpected end of file was encountered while reading the model file"});
}

// Each value is a bracketed group of three components. Answer 2 takes the middle ones, 2 and 5,
// and the only prompt entry is the input box that asks for it.
TEST(ModelFileReader, AsksForTheComponentOfAMultiComponentModel) {
  const auto mesh = mesh_of(1, 1, 2);
  const char* text = "(1.0,2.0,3.0)\n( 4, 5 ,6 )\n";
  model_read second;
  second.prompt.queue_input("2");
  read_model_text(text, mesh, second);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.values, (std::vector<float>{2, 5}));
  ASSERT_EQ(second.prompt.entries().size(), 1u);
  EXPECT_EQ(second.prompt.entries()[0].kind, RecordingPrompt::Kind::input);
  EXPECT_EQ(second.prompt.entries()[0].title, "Read model component");
  EXPECT_EQ(
      second.prompt.entries()[0].text,
      "The specified file is a multicomponent model, select which component you require (1,3)");

  // A component past the third is refused with a message.
  model_read fourth;
  fourth.prompt.queue_input("4");
  read_model_text(text, mesh, fourth);
  EXPECT_EQ(fourth.status, -1);
  EXPECT_EQ(test::messages_of(fourth.prompt),
            std::vector<std::string>{"The selecetd component is invalid"});

  // No answer, an empty one, or one that is not a number ends the read with -1 and no message.
  for (std::optional<std::string> answer :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"x"}}) {
    model_read silent;
    silent.prompt.queue_input(answer);
    read_model_text(text, mesh, silent);
    EXPECT_EQ(silent.status, -1);
    EXPECT_TRUE(test::messages_of(silent.prompt).empty());
  }

  model_read bad;
  bad.prompt.queue_input("3");
  read_model_text("(1,2,3)\n(4,5)\n", mesh, bad);
  EXPECT_EQ(test::messages_of(bad.prompt),
            std::vector<std::string>{"An error occurred while reading the model file : \nthe value "
                                     "'' on line 2 is not a number"});
}

// The first line holds the sea value, then the air value. Each line after it holds one earth
// layer, a value for each column from x = 0.
TEST(ModelFileReader, ReadsTheLayeredModelOfALayeredMesh) {
  auto mesh = mesh_of(2, 1, 4);
  mesh.mesh_format = 1;
  mesh.air_cells = 1;
  mesh.sea_cells = 1;
  model_read r;
  read_model_text("0.5 -1\n1 2\n3 4\n", mesh, r);
  ASSERT_EQ(r.status, 0) << testing::PrintToString(test::messages_of(r.prompt));
  // Columns x = 0 and x = 1, each from the top: air, sea, then the two earth layers.
  EXPECT_EQ(r.values, (std::vector<float>{-1, 0.5, 1, 3, -1, 0.5, 2, 4}));
}

TEST(ModelFileReader, RefusesALayeredMeshOfMoreAirOrSeaCellsThanTheFileCanHold) {
  // 100 earth cells, one value for the sea and one for the air: a file of 204 bytes
  // that would fill 100 million cells of air or of sea.
  std::string text = "0.5 -1\n";
  for (int i = 0; i < 100; ++i) text += "1\n";
  for (const bool air : {true, false}) {
    // Each of the 100 columns has one earth cell plus 999999 air or sea cells. The file's 102
    // values cannot fill them, so nothing is allocated.
    auto mesh = mesh_of(10, 10, 1000000);
    mesh.mesh_format = 1;
    (air ? mesh.air_cells : mesh.sea_cells) = 999999;
    model_read r;
    read_model_text(text, mesh, r);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(test::messages_of(r.prompt),
              std::vector<std::string>{
                  "Unexpected end of file was encountered while reading the model file"});
    EXPECT_TRUE(r.values.empty());
  }
}

// The new model's own scale and null apply here. 2.5E-03 becoming 2500 shows a scale of 1E6, so
// -0.99 becomes -990000, while -1 and the -1.5 below it become unknown_value. The minimum and
// maximum leave the unknown cells out.
TEST(ModelFileReader, HoldsValuesScaledAndNullsAsInactive) {
  test::ScratchFolder folder;
  test::write_file(folder / "model.sus", "2.5E-03\n-1\n-1.5\n-0.99\n");
  auto mesh = mesh_of(1, 1, 4);
  inversion_model model;
  model.model_path = (folder / "model.sus").string();
  RecordingPrompt prompt;
  NullProgress bar;
  ASSERT_EQ(read_inversion_model(mesh, model, bar, prompt), 0);
  EXPECT_TRUE(model.model_loaded);
  EXPECT_EQ(model.model_values, (std::vector<float>{2500, unknown_value, unknown_value, -990000}));
  EXPECT_EQ(model.model_min, -990000);
  EXPECT_EQ(model.model_max, 2500);

  // A value that the scale takes beyond a 32-bit real cannot be held.
  test::write_file(folder / "large.sus", "1\n2\n1e33\n3\n");
  // 1e33 times 1E6 is beyond a 32-bit real; the message prints the value as 1E+33.
  model.model_path = (folder / "large.sus").string();
  EXPECT_EQ(read_inversion_model(mesh, model, bar, prompt), -1);
  EXPECT_FALSE(model.model_loaded);
  EXPECT_EQ(test::messages_of(prompt),
            std::vector<std::string>{"An error occurred while reading the model file : \nthe "
                                     "value 1E+33 times the model's scale is beyond the range of "
                                     "a 32-bit real"});
  // Clears the recorded entries, so the next check sees only the next read's message.
  prompt.clear();

  model.model_path = (folder / "missing.sus").string();
  EXPECT_EQ(read_inversion_model(mesh, model, bar, prompt), -1);
  EXPECT_FALSE(model.model_loaded);
  EXPECT_EQ(
      test::messages_of(prompt),
      std::vector<std::string>{"An error occurred while reading the model file : \nNo such file "
                               "or directory"});
}

TEST(ModelFile, LongRunsAndLargeModelsWriteAndReadAlikeEveryWay) {
  // Columns of 3000 cells: runs of zeros and nulls longer than the writer copies at once,
  // between values; 400000 cells in all, so that the reader's blocks split values.
  const int nx = 2, ny = 67, nz = 3000;
  std::vector<float> values(static_cast<std::size_t>(nx) * ny * nz);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Along each column of 3000 z cells there are zeros, with 2.5 at z 5, 705 and 1405 below 1500.
    // Unknowns run from 1500 to 2599, followed by values k * 0.125 - 3, whose least, at k = 0, is
    // -3.
    const std::size_t z = i % nz;
    values[i] = z < 1500   ? (z % 700 == 5 ? 2.5f : 0.0f)
                : z < 2600 ? unknown_value
                           : static_cast<float>(i % 977) * 0.125f - 3.0f;
  }
  test::ScratchFolder folder;
  RecordingPrompt prompt;
  NullProgress bar;
  const node_window whole = whole_mesh_window(nx, ny, nz);
  const std::string text = written_model_text(folder, values, whole, nx, ny, nz, 1.0E3f);
  ASSERT_EQ(text, expected_model_text(values, whole, ny, nz, 1.0E3f));

  // The same text with a comma after its first value goes the line-by-line way.
  const auto first_end = text.find('\r');
  test::write_file(folder / "commas", text.substr(0, first_end) + "," + text.substr(first_end));
  auto mesh = mesh_of(nx, ny, nz);
  inversion_model fast, slow;
  fast.model_path = (folder / "model").string();
  slow.model_path = (folder / "commas").string();
  // Both files are read with the scale and null they were written with, 1E3 and -1.
  for (inversion_model* model : {&fast, &slow}) {
    model->model_scale = 1.0E3f;
    model->model_null = -1.0f;
    ASSERT_EQ(read_inversion_model(mesh, *model, bar, prompt), 0);
  }
  EXPECT_EQ(fast.model_values, slow.model_values);
  EXPECT_EQ(fast.model_min, slow.model_min);
  EXPECT_EQ(fast.model_max, slow.model_max);
  EXPECT_EQ(fast.model_min, -3.0f);
  EXPECT_TRUE(test::messages_of(prompt).empty());

  // Of two values that the scale takes beyond a 32-bit real, the one first in the model's
  // order is named, whichever way the file is read.
  for (const char* separator : {" ", ","}) {
    // At scale 100, 2e37 becomes 2e39 and 4e37 becomes 4e39, both beyond a 32-bit real. In a 2 x 1
    // x 2 mesh, 2e37 is second and 4e37 last in both the file's order and the model's order.
    test::write_file(folder / "large", std::string("1 2e37 3") + separator + "4e37\n");
    inversion_model model;
    model.model_path = (folder / "large").string();
    model.model_scale = 100.0f;
    auto small = mesh_of(2, 1, 2);
    prompt.clear();
    EXPECT_EQ(read_inversion_model(small, model, bar, prompt), -1);
    ASSERT_EQ(test::messages_of(prompt).size(), 1u);
    EXPECT_NE(test::messages_of(prompt)[0].find("the value 2E+37 times"), std::string::npos)
        << test::messages_of(prompt)[0];
  }
}

// The window covers cells 1 to 59 in x, 1 to 7 in y and 1 to 4999 in z: 59 * 7 * 4999 = 2,064,587
// cells. Every fifth column is all unknown. The rest have a value every 997 cells, among unknowns
// below z 2000 and zeros above. EXPECT_TRUE keeps texts of this size out of a failure report.
TEST(ModelFileWriter, WritesWindowsOfLargeModelsInFileOrder) {
  // A window of about two million cells: the writer takes a few rows at a time, and the
  // last slab is shorter. Runs of zeros and nulls carry on from column to column.
  const int nx = 61, ny = 9, nz = 5001;
  const node_window window{2, 61, 2, 9, 2, 5001};
  std::vector<float> values(static_cast<std::size_t>(nx) * ny * nz);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t z = i % nz, column = i / nz;
    values[i] = column % 5 == 1 ? unknown_value
                : z > 4990      ? 0.0f
                : z % 997 == 3  ? static_cast<float>(i % 89) - 40.0f
                : z < 2000      ? unknown_value
                                : 0.0f;
  }
  test::ScratchFolder folder;
  EXPECT_TRUE(written_model_text(folder, values, window, nx, ny, nz, 4.0f) ==
              expected_model_text(values, window, ny, nz, 4.0f));
}

TEST(ModelFileWriter, WritesAModelOfPagesNeverWrittenAsZeros) {
  // A new model as the mesh design makes it: memory given out as it is first touched, most
  // of it never written. The writer takes untouched pages as zeros without reading them;
  // columns that were written, with -0, a value too small to be normal, a NaN or a null
  // among zeros, are read.
  const int nx = 20, ny = 40, nz = 600;
  const std::size_t cells = static_cast<std::size_t>(nx) * ny * nz;
  // An anonymous private mapping gives pages that read as zero and get memory only when first
  // touched.
  void* block = ::mmap(nullptr, cells * sizeof(float), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  const std::span<float> values(static_cast<float*>(block), cells);
  const auto column = [&](int x, int y) { return &values[model_cell_index(nz, ny, 0, y, x)]; };
  for (int z = 0; z < nz; ++z) column(3, 7)[z] = static_cast<float>(z % 89) - 40.0f;
  for (int z = 0; z < nz; ++z) column(10, 10)[z] = -0.0f;
  column(11, 10)[500] = 1.0e-45f;
  column(19, 39)[0] = 2.5f;
  column(19, 39)[nz - 1] = std::nanf("");
  column(0, 30)[nz / 2] = unknown_value;
  test::ScratchFolder folder;
  const node_window whole = whole_mesh_window(nx, ny, nz);
  // The texts are compared before munmap, because the writer reads the mapped block.
  const bool same = written_model_text(folder, values, whole, nx, ny, nz, 2.0f) ==
                    expected_model_text(values, whole, ny, nz, 2.0f);
  ::munmap(block, cells * sizeof(float));
  EXPECT_TRUE(same);
}

// Every seventh cell is unknown and the rest are random. The second write takes the values, null
// and scale that the read model holds after a read with its own defaults.
TEST(ModelFile, WriteReadWriteGivesTheSameBytes) {
  const int nx = 4, ny = 3, nz = 5;
  std::vector<float> values;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> held(-0.5e6f, 2e6f);
  for (int i = 0; i < nx * ny * nz; ++i)
    values.push_back(i % 7 == 0 ? unknown_value : held(random));
  test::ScratchFolder folder;
  RecordingPrompt prompt;
  NullProgress bar;
  write_model_file(folder / "first", whole_mesh_window(nx, ny, nz), nx, ny, nz, values, -1, 1.0E6f,
                   bar);
  auto mesh = mesh_of(nx, ny, nz);
  inversion_model model;
  model.model_path = (folder / "first").string();
  ASSERT_EQ(read_inversion_model(mesh, model, bar, prompt), 0);
  write_model_file(folder / "second", whole_mesh_window(nx, ny, nz), nx, ny, nz, model.model_values,
                   model.model_null, model.model_scale, bar);
  EXPECT_EQ(test::read_file(folder / "first"), test::read_file(folder / "second"));
}

}  // namespace
}  // namespace ostrel::kestrel

/*
 * Recognises and runs Petrel's extraction-line form: names come from the first three arguments,
 * the cell box from the next six, and the model's box is written under the output name. Words
 * after the limits choose the model kind; a plain word after -Bounds or -Ref names a rock property
 * file, which stops the run.
 */
#include "petrel/extraction_lines.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "conprog/box_limits.h"
#include "conprog/console.h"
#include "conprog/file_names.h"
#include "conprog/mesh_dialogue.h"
#include "conprog/model_values.h"
#include "petrel/petrel.h"
#include "petrel/petrel_banner.h"

namespace ostrel::petrel {

using namespace conprog;

namespace {

// Counted from 1, so in the 0-based vector the limits are entries 3 to 8 and the options start at
// entry 9.
constexpr int kLimitsFirst = 4;  // the six cell limits are arguments 4 to 9
constexpr int kFixedArguments = 9;

bool is_whole_number(std::string_view text) {
  // One leading plus is dropped, since from_chars does not take it; the whole rest must then be an
  // int, so '+12' passes while '12a', '', '1.5' and '++1' fail.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool is_word(const std::string& argument, const char* word) {
  return ::strcasecmp(argument.c_str(), word) == 0;
}

// The words after the cell limits.
struct LineOptions {
  enum class Model { Plain, Bounds, Reference } model = Model::Plain;
  bool expand = false;  // the tile mesh is expanded; the box of the model is written all the same
  std::string rock_property_file;
};

LineOptions read_options(const std::vector<std::string>& arguments) {
  LineOptions options;
  int names = 0;  // observed data and topography, which the setup program writes itself
  for (std::size_t a = kFixedArguments; a < arguments.size(); ++a) {
    const std::string& word = arguments[a];
    if (is_word(word, "-Expand")) {
      options.expand = true;
    } else if (is_word(word, "-Bounds")) {
      options.model = LineOptions::Model::Bounds;
    } else if (is_word(word, "-Ref")) {
      options.model = LineOptions::Model::Reference;
    } else if (!word.empty() && word.front() == '-') {
      throw Stop(" unknown option '" + word + "'");
    } else if (options.model != LineOptions::Model::Plain && options.rock_property_file.empty()) {
      options.rock_property_file = word;
    } else if (++names > 2) {
      throw Stop(" unexpected argument '" + word + "'");
    }
  }
  return options;
}

// Reads a bounds model, which holds either one bound a cell or a lower and an upper one;
// returns the values a cell.
int read_bounds(const std::string& name, const UtilityMesh& mesh, std::vector<float>& values) {
  try {
    // Two values a cell are tried first; a file that fails to yield them is read again at one, so
    // a 1000-cell mesh reads 2000 values if the file holds them, else 1000.
    read_model(name, values, 2 * mesh.cell_count(), AllocationMessages::Own);
    return 2;
  } catch (const Stop&) {
    throw;  // a model too large to hold stops the run
  } catch (const Failure&) {
    read_model(name, values, mesh.cell_count(), AllocationMessages::Own);
    return 1;
  }
}

}  // namespace

bool is_extraction_line(const std::vector<std::string>& arguments) {
  // Fewer than nine arguments is never this form; trailing blanks are trimmed before each limit is
  // checked.
  if (arguments.size() < kFixedArguments) return false;
  return std::all_of(
      arguments.begin() + kLimitsFirst - 1, arguments.begin() + kFixedArguments,
      [](const std::string& argument) { return is_whole_number(trim_trailing_blanks(argument)); });
}

int run_extraction_line(const std::vector<std::string>& arguments, std::istream& in,
                        std::ostream& out, std::ostream& err) {
  Console console(arguments, in, out);
  return run_dialogue(console, err, [&] {
    auto [mesh_name, mesh, SUS] = open_mesh(console, kBanner, Program::Petrel);
    const LineOptions options = read_options(arguments);
    if (!options.rock_property_file.empty())
      throw Stop(std::string(" cannot derive a ") +
                 (options.model == LineOptions::Model::Bounds ? "bounds" : "reference") +
                 " model from the rock property file '" + options.rock_property_file +
                 "': rock property tables are not supported");

    const std::string model_name = trim_trailing_blanks(arguments[1]);
    check_input_name(model_name);
    const std::string output_name = trim_trailing_blanks(arguments[2]);
    if (output_name.empty()) throw Stop(" No file name supplied");
    // The output may replace neither the mesh nor the model it is read from.
    refuse_replacing_inputs({output_name}, {mesh_name, model_name});

    const CellBox box =
        ask_cell_limits(console, mesh, kLimitsFirst, kLimitPrompts, Program::Petrel);
    report_box(console, mesh, box, Program::Petrel);

    hold_output_folders(console, {folder_of_output(output_name)});
    // Bounds models are written at the values a cell that were found; the others go through
    // EXTRACT.
    if (options.model == LineOptions::Model::Bounds) {
      const int per_cell = read_bounds(model_name, mesh, SUS);
      write_model(output_name, SUS, mesh, box, per_cell);
    } else {
      // A -Ref model without a rock property file is extracted as a plain one.
      EXTRACT(mesh, model_name, SUS, box, output_name);
    }
  });
}

}  // namespace ostrel::petrel

#include "petrel/petrel.h"

#include <strings.h>

#include <filesystem>

#include "common/number_format.h"
#include "conprog/box_limits.h"
#include "conprog/console.h"
#include "conprog/file_names.h"
#include "conprog/mesh_dialogue.h"
#include "conprog/model_values.h"
#include "conprog/point_files.h"
#include "fileio/run_files.h"
#include "petrel/extraction_lines.h"
#include "petrel/petrel_banner.h"
#include "ubc/mesh_file_writer.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::petrel {

using namespace conprog;

namespace {

// The output of an input file: the tile folder, a folder separator and the input name as
// given, so an input "..\mesh" lands beside the tile folder.
std::string output_name_in(const std::string& tile, const std::string& input) {
  return tile + "\\" + input;
}

// The sub-mesh in free format, each width list on one line with equal widths as runs, as
// Dunlin and Avocet write theirs: a width keeps every digit (6.25 stays 6.25), and readers
// that take one line an axis read it.
void write_sub_mesh(const UtilityMesh& mesh, const CellBox& box, const std::string& output_name) {
  ubc::write_mesh_file(native_path(output_name), window_of(mesh, box),
                       ubc::MeshNumbers::free_format);
}

// The tile form ends with its cell limits; whatever follows would be dropped unread, and a
// "-Bounds FILE" or "-Ref FILE" asks for a model no rock property table here can give.
constexpr std::size_t kTileFormArguments = 11;

void refuse_trailing_arguments(const std::vector<std::string>& arguments) {
  if (arguments.size() <= kTileFormArguments) return;
  const std::string& word = arguments[kTileFormArguments];
  const bool bounds = ::strcasecmp(word.c_str(), "-Bounds") == 0;
  if ((bounds || ::strcasecmp(word.c_str(), "-Ref") == 0) &&
      arguments.size() > kTileFormArguments + 1)
    throw Stop(std::string(" cannot derive a ") + (bounds ? "bounds" : "reference") +
               " model from the rock property file '" + arguments[kTileFormArguments + 1] +
               "': rock property tables are not supported");
  throw Stop(" unexpected argument '" + word + "' after the cell limits");
}

std::string window_text(const PointBox& window) {
  return "x " + general_text(window.xmin) + " to " + general_text(window.xmax) + ", y " +
         general_text(window.ymin) + " to " + general_text(window.ymax);
}

}  // namespace

void EXTRACT(const UtilityMesh& mesh, const std::string& model_name, std::vector<float>& SUS,
             const CellBox& box, const std::string& output_name) {
  read_model(model_name, SUS, mesh.cell_count(), AllocationMessages::Own);
  write_model(output_name, SUS, mesh, box);
}

int EXTRACT_DATA(const std::string& data_name, const PointBox& window,
                 const std::string& output_name) {
  return copy_points(
      data_name, output_name, {.header_lines = 2, .values_to_count = 2, .values_to_copy = 5},
      [&](double x, double y) { return window.holds(x, y); }, ubc::ObservationNumbers::free_format);
}

int EXTRACT_TOPO(const std::string& topo_name, const PointBox& window,
                 const std::string& output_name) {
  return copy_points(
      topo_name, output_name, {.header_lines = 0, .values_to_count = 2, .values_to_copy = 3},
      [&](double x, double y) { return window.holds(x, y); }, ubc::ObservationNumbers::free_format);
}

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  if (is_extraction_line(options.arguments))
    return run_extraction_line(options.arguments, in, out, err);
  Console console(options.arguments, in, out);
  return run_dialogue(console, err, [&] {
    auto [mesh_name, mesh, SUS] = open_mesh(console, kBanner, Program::Petrel);
    refuse_trailing_arguments(options.arguments);

    const std::string model_name =
        get_file_name(console, 2, " Enter name of susceptability file : ");
    check_input_name(model_name);
    const std::string data_name = get_file_name(console, 3, " Enter name of observed data file : ");
    check_input_name(data_name);
    const std::string topo_name =
        get_file_name(console, 4, " Enter name of topo file (- for none): ");
    if (topo_name.empty()) throw Stop(" No file name supplied");
    const bool has_topo = topo_name.front() != '-';
    if (has_topo) check_input_name(topo_name);
    const std::string tile = get_file_name(console, 5, " Enter name of tile directory : ");
    if (tile.empty()) throw Stop(" No tile directory name supplied");

    // Nothing is written, the tile folder included, when an output would replace an input.
    std::vector<std::string> inputs{mesh_name, model_name, data_name};
    if (has_topo) inputs.push_back(topo_name);
    std::vector<std::string> outputs;
    for (const auto& input : inputs) outputs.push_back(output_name_in(tile, input));
    refuse_replacing_inputs(outputs, inputs);
    RunFiles::make_folder(native_path(tile));  // removed again when a later step fails
    std::vector<std::filesystem::path> folders;
    for (const auto& output : outputs) folders.push_back(folder_of_output(output));
    hold_output_folders(console, folders);

    const CellBox box = ask_cell_limits(console, mesh, 6, kLimitPrompts, Program::Petrel);
    report_box(console, mesh, box, Program::Petrel);

    write_sub_mesh(mesh, box, output_name_in(tile, mesh_name));
    EXTRACT(mesh, model_name, SUS, box, output_name_in(tile, model_name));
    const PointBox window{mesh.xnode(box.IXS), mesh.xnode(box.IXE + 1), mesh.ynode(box.IYS),
                          mesh.ynode(box.IYE + 1)};
    // A tile without data or topography gets its files all the same; the console says so.
    if (EXTRACT_DATA(data_name, window, output_name_in(tile, data_name)) == 0)
      console.line(" the tile holds no datum: no station of '" + data_name + "' lies in " +
                   window_text(window));
    if (has_topo && EXTRACT_TOPO(topo_name, window, output_name_in(tile, topo_name)) == 0)
      console.line(" the tile holds no topography point: no point of '" + topo_name + "' lies in " +
                   window_text(window));
  });
}

}  // namespace ostrel::petrel

/*
 * Cuts a window of whole cells out of a magnetic inversion folder and writes it to a new folder.
 * run asks for the parameter file, and read_subset_parameters reads its eight records in order
 * through ParameterRecords. cell_window turns the coordinate limits into a cell box, and Window
 * turns that box back into node coordinates for the point files. The refusals (an output that
 * would replace an input, an empty point file, a copied input naming an unwritten file) all come
 * before the output folder is made. Then the cut mesh and model, both input files and the points
 * inside the window are written.
 */
#include "dunlin/dunlin.h"

#include <filesystem>

#include "common/number_format.h"
#include "conprog/console.h"
#include "conprog/file_names.h"
#include "conprog/mesh_dialogue.h"
#include "conprog/model_values.h"
#include "conprog/point_files.h"
#include "dunlin/input_file_names.h"
#include "fileio/run_files.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/mesh_file_writer.h"
#include "ubc/observation_file_writer.h"

namespace ostrel::dunlin {

using namespace conprog;

namespace {

constexpr const char* kBanner[] = {
    " This program reads a UBC model and inversion input",
    " files and extracts the specified region, storing",
    " the new data into the specified directory",
    " Command line usage is : ",
    "   Dunlin input",
};

constexpr const char* kInputFiles[] = {"magsen3d.inp", "maginv3d.inp"};
constexpr char kEndOfFileMark = '\x1a';  // ends text files from some Windows editors

// Reads the parameter file's records in order, checking each as it comes.
class ParameterRecords {
 public:
  // reader_ reads from lines_, which is declared before it and so is built first; the text viewed
  // must outlive the records.
  ParameterRecords(const std::string& name, std::string_view text)
      : name_(name), lines_(text), reader_(lines_) {}

  // Takes the next whole line as one record; leading blanks stay, trailing ones go, and a missing
  // line fails with the line reached.
  std::string text() {
    const auto line = reader_.read_line();
    if (!line) fail("the file ends before its eight records");
    return trim_trailing_blanks(*line);
  }
  // A list reader error is rethrown as a failure naming the parameter file and the current line.
  void pair(double& low, double& high) {
    try {
      reader_.read_values(low, high);
    } catch (const fortio::ReadError& error) {
      fail(error.what());
    }
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw fortio::file_read_failure("the parameter file", name_, reader_.line_number(), why);
  }
  std::string name_;
  fortio::BufferLines lines_;
  fortio::ListReader reader_;
};

// Only the box's cells are written, in free format.
void write_mesh(const UtilityMesh& mesh, const CellBox& box, const std::string& name) {
  ubc::write_mesh_file(native_path(name), window_of(mesh, box), ubc::MeshNumbers::free_format);
}

// Writes the text of an input file line by line, each line without its trailing blanks.
void copy_lines(std::string_view text, const std::string& to) {
  fortio::OutputFile file(native_path(to));
  fortio::BufferLines lines(text);
  std::string_view line;
  while (lines.next_line(line)) file.line(trim_trailing_blanks(line));
  file.close();
}

// No header lines; three values are counted and copied for each point, and a file left empty is
// not written.
constexpr PointFileLayout kTopographyLayout{
    .header_lines = 0, .values_to_count = 3, .values_to_copy = 3, .write_when_empty = false};
// Two header lines are passed over, and five values are counted and copied for each point.
constexpr PointFileLayout kDataLayout{
    .header_lines = 2, .values_to_count = 5, .values_to_copy = 5, .write_when_empty = false};

// The horizontal window of the cut: a point is kept when it lies strictly inside.
struct Window {
  double west, east, south, north;
  // The east edge of cell IXE is node IXE+1: a box of cells 3 to 5 runs from xnode(3) to xnode(6).
  Window(const UtilityMesh& mesh, const CellBox& box)
      : west(mesh.xnode(box.IXS)),
        east(mesh.xnode(box.IXE + 1)),
        south(mesh.ynode(box.IYS)),
        north(mesh.ynode(box.IYE + 1)) {}
  // A point lying on an edge is dropped.
  bool holds(double x, double y) const { return west < x && x < east && south < y && y < north; }
};

// The copied "magsen3d.inp" names the topography and data files of the inversion: a named
// file that the window leaves without a point would not be written, and the cut inversion
// would name a missing file. Stops before anything is written.
void refuse_empty_point_files(const SubsetParameters& p, const Window& window) {
  const auto holds = [&](double x, double y) { return window.holds(x, y); };
  std::vector<std::string> lacks;
  // A file is counted only when its record names one, and it is read from the inversion folder.
  if (!p.data.empty() &&
      count_points(in_folder(p.inversion_folder, p.data), kDataLayout, holds) == 0)
    lacks.push_back("no datum of the data file '" + in_folder(p.inversion_folder, p.data) + "'");
  if (!p.topography.empty() &&
      count_points(in_folder(p.inversion_folder, p.topography), kTopographyLayout, holds) == 0)
    lacks.push_back("no topography point of the topography file '" +
                    in_folder(p.inversion_folder, p.topography) + "'");
  if (lacks.empty()) return;
  std::string message = " the window of whole cells x " + general_text(window.west) + " to " +
                        general_text(window.east) + ", y " + general_text(window.south) + " to " +
                        general_text(window.north) + " holds " + lacks.front();
  // When both files lack points, the message names both, joined by "and".
  if (lacks.size() > 1) message += " and " + lacks.back();
  throw Stop(message);
}

}  // namespace

std::string in_folder(const std::string& folder, const std::string& name) {
  // "inv" and "mesh.msh" give "inv\mesh.msh"; the backslash is added even when the folder already
  // ends with one.
  return folder + "\\" + name;
}

SubsetParameters read_subset_parameters(const std::string& name) {
  const fortio::InputText input(native_path(name));
  const std::string_view text = input.view();
  ParameterRecords records(name, text);
  SubsetParameters p;
  // Records 1 to 5: the folder, then the mesh, model, topography and data names; only an empty
  // folder stops here.
  p.inversion_folder = records.text();
  if (p.inversion_folder.empty()) throw Stop(" no ubc directory supplied");
  p.mesh = records.text();
  p.model = records.text();
  p.topography = records.text();
  p.data = records.text();
  // Records 6 and 7 give the x and y limits as pairs.
  records.pair(p.window.XS, p.window.XE);
  records.pair(p.window.YS, p.window.YE);
  std::string output = records.text();
  // The last record is cut at an end-of-file mark, then trimmed, so a mark left on that line is
  // not taken as part of the folder.
  output = trim_trailing_blanks(output.substr(0, output.find(kEndOfFileMark)));
  if (output.empty()) throw Stop(" no directory name supplied");
  // Refused whether the two names are the same text or only lead to the same folder on disk.
  if (output == p.inversion_folder ||
      same_file(native_path(output), native_path(p.inversion_folder)))
    throw Stop(" the original and refined directories must be different");
  p.output_folder = output;
  return p;
}

CellBox cell_window(const UtilityMesh& mesh, const CoordinateBox& window) {
  struct Axis {
    std::int32_t first, last;
  };
  // First cell whose west edge is at or past the minimum, then past any cells narrowing
  // inwards; last cell whose east edge is at or before the maximum, then back past any
  // cells widening outwards. The searches stay inside the mesh.
  const auto search = [](int n, double low, double high, auto node, auto width) -> Axis {
    // With widths 100,50,20,20,20,50,100 from 0, low 120 and high 300: first stops at cell 3 (node
    // 150); last stops at cell 6, then steps back to 5 because 20 < 50, giving cells 3 to 5.
    Axis a{1, n};
    while (a.first <= n && node(a.first) < low) ++a.first;
    while (a.first < n && width(a.first + 1) < width(a.first)) ++a.first;
    while (a.last >= 1 && node(a.last + 1) > high) --a.last;
    while (a.last > 1 && width(a.last - 1) < width(a.last)) --a.last;
    return a;
  };
  const Axis x = search(
      mesh.NX, window.XS, window.XE, [&](int i) { return mesh.xnode(i); },
      [&](int i) { return mesh.xmesh(i); });
  const Axis y = search(
      mesh.NY, window.YS, window.YE, [&](int j) { return mesh.ynode(j); },
      [&](int j) { return mesh.ymesh(j); });
  // Limits inside a single cell, or outside the mesh, leave first past last.
  if (x.first > x.last) throw Stop(" the x limits hold no whole cell of the mesh");
  if (y.first > y.last) throw Stop(" the y limits hold no whole cell of the mesh");
  // Fields run x, then y, then z, and all NZ layers are kept.
  return {x.first, x.last, y.first, y.last, 1, mesh.NZ};
}

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Console console(options.arguments, in, out);
  return run_dialogue(console, err, [&] {
    for (const char* line : kBanner) console.line(line);
    console.empty_line();

    const std::string parameter_name =
        get_file_name(console, 1, " Enter name of input parameter file : ");
    if (parameter_name.empty()) throw Stop(" no file name supplied");
    // The existence check runs before the file is read, so a missing file stops with this message.
    if (!std::filesystem::exists(input_file_status(native_path(parameter_name))))
      throw Stop(" that file does not exist");
    const SubsetParameters p = read_subset_parameters(parameter_name);

    // Every file that the run reads, and what it writes in its place; nothing is written
    // when one would replace the other.
    std::vector<std::string> names{p.mesh, p.model, kInputFiles[0], kInputFiles[1]};
    // Topography and data join the list only when their records name them.
    if (!p.topography.empty()) names.push_back(p.topography);
    if (!p.data.empty()) names.push_back(p.data);
    std::vector<std::string> inputs, outputs;
    for (const auto& name : names) {
      inputs.push_back(in_folder(p.inversion_folder, name));
      outputs.push_back(in_folder(p.output_folder, name));
    }
    refuse_replacing_inputs(outputs, inputs);

    const UtilityMesh mesh =
        read_mesh(in_folder(p.inversion_folder, p.mesh), AllocationMessages::Platform);
    model_cells(mesh, AllocationMessages::Platform);  // an impossible model stops here
    std::vector<float> SUS;
    report_mesh(console, mesh, Program::Dunlin);
    check_coordinate_window(mesh, p.window);
    const CellBox box = cell_window(mesh, p.window);

    // Points are kept by the edges of the whole cells written, not by the raw limits.
    const Window window{mesh, box};
    refuse_empty_point_files(p, window);
    // Each input is read once, and the same text is checked and then copied.
    const fortio::InputText sensitivity_input(
        native_path(in_folder(p.inversion_folder, kInputFiles[0])));
    const fortio::InputText inversion_input(
        native_path(in_folder(p.inversion_folder, kInputFiles[1])));
    refuse_names_of_unwritten_files(p, sensitivity_input.view(), inversion_input.view());

    // Made only after every refusal has passed, so a refused subset leaves nothing behind.
    RunFiles::make_folder(native_path(p.output_folder));  // an existing one is used
    hold_output_folders(console, {native_path(p.output_folder)});
    // The whole model is read and cut on writing; SUS stays empty until this point.
    read_model(in_folder(p.inversion_folder, p.model), SUS, mesh.cell_count(),
               AllocationMessages::Platform);
    write_mesh(mesh, box, in_folder(p.output_folder, p.mesh));
    copy_lines(sensitivity_input.view(), in_folder(p.output_folder, kInputFiles[0]));
    copy_lines(inversion_input.view(), in_folder(p.output_folder, kInputFiles[1]));
    report_box(console, mesh, box, Program::Dunlin);
    write_model(in_folder(p.output_folder, p.model), SUS, mesh, box);

    // An empty record skips the copy; kept points are written in twelve-column fields.
    const auto copy_inside = [&](const std::string& name, const PointFileLayout& layout) {
      if (!name.empty())
        copy_points(
            in_folder(p.inversion_folder, name), in_folder(p.output_folder, name), layout,
            [&](double x, double y) { return window.holds(x, y); },
            ubc::ObservationNumbers::twelve_column_fields);
    };
    copy_inside(p.topography, kTopographyLayout);
    copy_inside(p.data, kDataLayout);
  });
}

}  // namespace ostrel::dunlin

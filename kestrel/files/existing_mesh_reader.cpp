// The mesh file reader. The form of a file is told by its first non-blank line (three
// numbers: a UBC mesh file; one number: a segment mesh; a node-list title; none or two
// numbers: an inversion file). Counts are checked before anything is sized for them, and
// the width lists are gathered as they are read, so that the arrays are sized only for what
// the file describes (a run such as 1000*50 describes its cells).
#include "kestrel/files/existing_mesh_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "kestrel/files/mesh_reading.h"
#include "ubc/setup_mesh_reader.h"

namespace ostrel::kestrel {

namespace {

using namespace mesh_reading;

constexpr std::string_view invalid_mesh_line = "The mesh line is invalid : ";
constexpr std::string_view input_cancelled = "The inversion input has been cancelled";

// The forms classify can tell apart; inversion_file is the fallback for a first line that matches
// none of the others.
enum class mesh_form { plain, gocad_voxet, vtk, node_list, segments, inversion_file };

// What classify found on the first line: its form, and the numbers at its start up to the first
// token that is no number, at most three.
struct first_line {
  mesh_form form = mesh_form::inversion_file;
  std::vector<double> numbers;  // up to three leading numbers
};

first_line classify(std::string_view raw) {
  // Everything from the first '!' on is dropped before the line is judged, so a trailing note does
  // not change the count of numbers.
  const std::string line(trim_blanks(raw.substr(0, raw.find('!'))));
  first_line result;
  std::string rest = line;
  // Numbers are taken only from the start: "10 20 x 30" yields 10 and 20, which makes two numbers
  // and so the inversion_file form.
  while (result.numbers.size() < 3 && !trim_blanks(rest).empty()) {
    double value = 0;
    if (!read_number(next_token(rest), value)) break;
    result.numbers.push_back(value);
  }
  std::string after_first = line;
  const std::string first_token = upper_case(next_token(after_first));
  // The title tests come before the number counts, so a GOCAD, VTK or node-list title wins over
  // any numbers. GOCAD must be the first token and VOXET the text after it, in any letter case,
  // while the other two titles must match in case but may stand anywhere in the line.
  if (first_token == "GOCAD" && starts_with_text(upper_case(trim_blanks(after_first)), "VOXET"))
    result.form = mesh_form::gocad_voxet;
  else if (line.find("vtk DataFile") != std::string::npos)
    result.form = mesh_form::vtk;
  else if (line.find("grid nodes in x y z") != std::string::npos)
    result.form = mesh_form::node_list;
  else if (result.numbers.size() == 3)
    result.form = mesh_form::plain;
  else if (result.numbers.size() == 1)
    result.form = mesh_form::segments;
  return result;
}

// Stores checked counts and sizes the arrays.
void set_counts(const MeshTokens& tokens, inversion_mesh& mesh, std::int64_t nx, std::int64_t ny,
                std::int64_t nz) {
  // The counts are checked before they are narrowed to int and used to size the arrays.
  tokens.check_counts(nx, ny, nz);
  mesh.nx = static_cast<int>(nx);
  mesh.ny = static_cast<int>(ny);
  mesh.nz = static_cast<int>(nz);
  allocate_mesh_arrays(mesh, mesh.nx, mesh.ny, mesh.nz);
}

// Turns a node list into its origin and widths (differences of successive values).
void store_node_list(const std::vector<double>& values, double& origin, std::vector<double>& widths,
                     bool depths) {
  // A depth list stores its origin negated. Each width is the next node minus this one, so nodes 0
  // 10 25 give widths 10 and 15; values must hold one entry more than widths.
  origin = depths ? -values[0] : values[0];
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = values[i + 1] - values[i];
}

// Puts the extension lines read into the record.
void store_extension(ubc::SetupMeshFile& file, inversion_mesh& mesh) {
  const ubc::MeshExtension& e = file.extension;
  mesh.mesh_format = e.format_code;
  mesh.drape_top = e.drape_top;
  mesh.drape_base = e.drape_base;
  mesh.drape_depth = file.drape_depth;
  mesh.air_cells = e.air_cells;
  mesh.sea_cells = e.sea_cells;
  // The earth cells are whatever the air and sea layers leave of nz, so nz must already be set
  // when this runs.
  mesh.earth_cells = mesh.nz - mesh.sea_cells - mesh.air_cells;
  mesh.z0 = file.mesh.z0;
  mesh.has_topography = e.has_topography;
  mesh.topography_min = file.topography_min;
  mesh.topography_max = file.topography_max;
  // The topography nodes are moved into the mesh, not copied, and only when the file has any.
  if (!file.nodes.topography.empty()) mesh.node_topography = std::move(file.nodes.topography);
  if (!e.trapezoid) return;
  mesh.is_trapezoidal = true;
  trapezoid_grid& t = mesh.trapezoid;
  t.search_hint = 0;
  t.mean_angle = 0;
  t.node_xy = std::move(file.nodes.trapezoid_xy);
  // Three coefficients are kept for each trapezoid node, all zeroed before build_trapezoid_tables
  // runs.
  t.cell_coefficients.assign(3 * t.node_xy.size(), 0.0);
  build_trapezoid_tables(mesh.nx, mesh.ny, t);
}

// The counts line of a plain mesh has been read; reads the origin, widths and extension.
// The arrays are sized once the lists are read, so that their size follows what the
// file holds rather than what its first line claims.
void read_plain_body(MeshTokens& tokens, inversion_mesh& mesh, const first_line& kind) {
  ubc::SetupMeshFile file = ubc::read_setup_mesh(
      tokens, count_of(kind.numbers[0]), count_of(kind.numbers[1]), count_of(kind.numbers[2]));
  set_counts(tokens, mesh, file.mesh.nx(), file.mesh.ny(), file.mesh.nz());
  mesh.x0 = file.mesh.x0;
  mesh.y0 = file.mesh.y0;
  mesh.x_widths = std::move(file.mesh.x_widths);
  mesh.y_widths = std::move(file.mesh.y_widths);
  mesh.z_widths = std::move(file.mesh.z_widths);
  store_extension(file, mesh);
}

// A node-list mesh: after its title comes a line of node counts along x, y and z, then the three
// node lists and the extension lines. Each axis has one cell fewer than it has nodes.
void read_node_list(MeshTokens& tokens, inversion_mesh& mesh) {
  TextFile& source = tokens.source();
  std::string line = read_next_nonblank_line(source);
  std::int64_t nodes[3];
  for (auto& n : nodes) n = count_from_token(next_token(line));
  for (auto n : nodes)
    if (n < 2) tokens.fail(std::string(invalid_cell_count));
  tokens.check_counts(nodes[0] - 1, nodes[1] - 1, nodes[2] - 1);
  // The three lists together are weighed against the file before any of them is read.
  tokens.check_room_for(nodes[0] + nodes[1] + nodes[2], 2, "node lists");
  const auto x = ubc::read_width_list(tokens, 'x', nodes[0], true);
  const auto y = ubc::read_width_list(tokens, 'y', nodes[1], true);
  const auto z = ubc::read_width_list(tokens, 'z', nodes[2], true);
  ubc::check_complete(tokens, 'x', x, nodes[0], 0);
  ubc::check_complete(tokens, 'y', y, nodes[1], 0);
  ubc::check_complete(tokens, 'z', z, nodes[2], 0);
  // The mesh is sized only after all three lists have been read and checked complete.
  set_counts(tokens, mesh, nodes[0] - 1, nodes[1] - 1, nodes[2] - 1);
  store_node_list(x, mesh.x0, mesh.x_widths, false);
  store_node_list(y, mesh.y0, mesh.y_widths, false);
  // z is read as depths, so its origin is stored negated.
  store_node_list(z, mesh.z0, mesh.z_widths, true);
  ubc::SetupMeshFile file;
  // A file record is rebuilt from the stored mesh so that read_extension_lines and store_extension
  // can work on it as they do for a plain mesh; its z0 is the negated one.
  file.mesh = {mesh.x0, mesh.y0, mesh.z0, mesh.x_widths, mesh.y_widths, mesh.z_widths};
  ubc::read_extension_lines(tokens, file);
  store_extension(file, mesh);
}

// One line of a segment block: the span from start to end, split into that many equal cells.
struct segment {
  double start = 0, end = 0;
  std::int64_t cells = 0;
};

// Reads one block of a segment mesh: a count line, then one line a segment.
std::vector<segment> read_segment_block(MeshTokens& tokens, std::string count_line) {
  TextFile& source = tokens.source();
  std::string rest = count_line;
  // A count below 1 is refused, and so is one above the file's size in bytes, since that many
  // segment lines cannot fit in the file.
  const std::int64_t count = count_from_token(next_token(rest));
  if (count < 1 || static_cast<std::uintmax_t>(count) > source.size())
    tokens.fail(std::string(invalid_mesh_line) + count_line);
  std::vector<segment> segments;
  double previous_end = 0;
  for (std::int64_t s = 0; s < count; ++s) {
    const std::string line = read_next_data_line(source);
    rest = line;
    segment seg;
    // Only the first segment reads its start. Each later line gives just its end and cell count,
    // and its start is the previous end, so the segments join without gaps: "0 100 10" then "250
    // 5" give 0 to 100 in 10 cells and 100 to 250 in 5.
    seg.start = s == 0 ? leading_value(next_token(rest)) : previous_end;
    seg.end = leading_value(next_token(rest));
    seg.cells = count_from_token(next_token(rest));
    // A span that does not rise, or that has no cells, is refused with its line quoted.
    if (!(seg.start < seg.end) || seg.cells < 1) tokens.fail(std::string(invalid_mesh_line) + line);
    previous_end = seg.end;
    segments.push_back(seg);
  }
  return segments;
}

std::int64_t cells_of(const MeshTokens& tokens, const std::vector<segment>& segments) {
  std::int64_t cells = 0;
  for (const auto& s : segments) {
    cells += s.cells;
    // The running total is checked after each segment, so it cannot pass the int range that
    // set_counts narrows to.
    if (cells > 2147483647) tokens.fail(std::string(invalid_cell_count));
  }
  return cells;
}

void fill_segment_widths(const std::vector<segment>& segments, std::vector<double>& widths) {
  std::size_t i = 0;
  for (const auto& s : segments)
    for (std::int64_t c = 0; c < s.cells; ++c) widths[i++] = (s.end - s.start) / s.cells;
}

void read_segment_mesh(MeshTokens& tokens, const std::string& first, inversion_mesh& mesh) {
  // The format is held at -100 while the segment mesh is read and becomes 0 once it is complete;
  // read_mesh_file also turns any -100 it finds into 0.
  mesh.mesh_format = -100;
  const auto x_segments = read_segment_block(tokens, first);
  const auto z_segments = read_segment_block(tokens, read_next_data_line(tokens.source()));
  // A segment mesh has only x and z blocks; y is given three cells of 100 each, starting at -150.
  set_counts(tokens, mesh, cells_of(tokens, x_segments), 3, cells_of(tokens, z_segments));
  fill_segment_widths(x_segments, mesh.x_widths);
  fill_segment_widths(z_segments, mesh.z_widths);
  std::fill(mesh.y_widths.begin(), mesh.y_widths.end(), 100.0);
  mesh.x0 = x_segments.front().start;
  mesh.y0 = -150;
  mesh.z0 = z_segments.front().start;
  mesh.mesh_format = 0;
}

// Asks for the coordinate options of an inversion file; they are not applied further.
bool ask_coordinate_options(const mesh_options_dialog& ask_options, bool& swap_xy) {
  // Four options are offered, all off at first; only the first one, the swap, is read back.
  std::vector<mesh_read_option> options = {
      {"Swap X and Y coords",
       "Enable this option to interchange the X and Y coordinates in the inversion file", false},
      {"Flip X coord",
       "Enable this option to swap the sign of the X coordinate (before swap is applied)", false},
      {"Flip Y coord",
       "Enable this option to swap the sign of the Y coordinate (before swap is applied)", false},
      {"Mask model using data", "Enable this option to mask the models to the extents of the data",
       false},
  };
  // With no dialog the options stay off and the read goes on; a cancelled dialog ends it.
  if (ask_options && !ask_options("ResInv3D coordinate Option", options)) return false;
  swap_xy = options[0].on;
  return true;
}

// An inversion file: a layered mesh, or the header of a regular, nonuniform or trapezoidal
// grid, whose cells this reader does not take.
void read_inversion_file(MeshTokens& tokens, inversion_mesh& mesh,
                         const mesh_options_dialog& ask_options) {
  TextFile& source = tokens.source();
  const std::string second = read_next_nonblank_line(source);
  // A second line naming the north count marks a layered mesh; otherwise that line holds the two
  // node counts of a grid.
  if (second.find("Number of north") != std::string::npos) {
    mesh.mesh_format = 1;
    // The title line is dropped, so the next five tokens are the counts in this order: y, x,
    // earth, sea and air.
    tokens.drop_line();
    double counts[5];
    for (double& c : counts) {
      std::string token;
      if (!tokens.next(token) || !read_number(token, c)) tokens.fail(std::string(invalid_format));
    }
    // Sea and air counts may be 0, which skips count_of; the y, x and earth counts always go
    // through it.
    const auto layers = [](double v) { return v == 0 ? std::int64_t{0} : count_of(v); };
    const std::int64_t ny = count_of(counts[0]);
    const std::int64_t nx = count_of(counts[1]);
    const std::int64_t earth = count_of(counts[2]);
    const std::int64_t sea = layers(counts[3]);
    const std::int64_t air = layers(counts[4]);
    // At least one earth layer is required.
    if (earth < 1 || sea < 0 || air < 0) tokens.fail(std::string(invalid_cell_count));
    // nz is the sum of the three layer counts: 20 earth, 1 sea and 2 air give 23.
    set_counts(tokens, mesh, nx, ny, earth + sea + air);
    mesh.earth_cells = static_cast<int>(earth);
    mesh.sea_cells = static_cast<int>(sea);
    mesh.air_cells = static_cast<int>(air);
    read_layered_mesh(tokens, mesh);
    return;
  }
  // The second line is made the current line again, so its first two numbers are read as the x and
  // y node counts.
  tokens.set_line(second);
  std::int64_t nodes[2];
  for (auto& n : nodes) {
    std::string token;
    double value = 0;
    if (!tokens.next(token) || !read_number(token, value)) tokens.fail(std::string(invalid_format));
    n = count_of(value);
  }
  // The third line names the grid kind. A line with neither title must start with two numbers,
  // which are checked but not kept.
  std::string grid_line = read_next_nonblank_line(source);
  if (grid_line.find("Nonuniform grid") != std::string::npos) {
    mesh.mesh_format = 3;
  } else if (grid_line.find("Trapezoidal Grid used") != std::string::npos) {
    mesh.mesh_format = 4;
  } else {
    for (int i = 0; i < 2; ++i) {
      double value = 0;
      if (!read_number(next_token(grid_line), value)) tokens.fail(std::string(invalid_format));
    }
    mesh.mesh_format = 2;
  }
  bool swap_xy = false;
  // Cancelling the options dialog refuses the file with a message.
  if (!ask_coordinate_options(ask_options, swap_xy)) tokens.fail(std::string(input_cancelled));
  // Each axis has one cell fewer than it has nodes, and the swap option exchanges the x and y
  // counts. nz is fixed at 10, since the cells of these grids are not read.
  std::int64_t nx = nodes[0] - 1, ny = nodes[1] - 1;
  if (swap_xy) std::swap(nx, ny);
  set_counts(tokens, mesh, nx, ny, 10);
}

// Reads the file into the mesh; returns false for a file that is recognised and left unread.
bool read_mesh_body(inversion_mesh& mesh, const mesh_options_dialog& ask_options) {
  // The text source and the tokens over it last only for this call.
  TextFile source(mesh.mesh_path);
  MeshTokens tokens(source, mesh.mesh_path);
  const std::string first = read_next_nonblank_line(source);
  const first_line kind = classify(first);
  switch (kind.form) {
    case mesh_form::gocad_voxet:
    case mesh_form::vtk:
      return false;
    case mesh_form::plain:
      read_plain_body(tokens, mesh, kind);
      break;
    case mesh_form::node_list:
      read_node_list(tokens, mesh);
      break;
    case mesh_form::segments:
      // A segment mesh's first line is its count line, passed on without its '!' note and
      // surrounding blanks.
      read_segment_mesh(tokens, std::string(trim_blanks(first.substr(0, first.find('!')))), mesh);
      break;
    case mesh_form::inversion_file:
      read_inversion_file(tokens, mesh, ask_options);
      break;
  }
  return true;
}

}  // namespace

int read_mesh_file(inversion_mesh& mesh, inversion_model& model, Prompt& prompter,
                   const mesh_options_dialog& ask_options) {
  // The reset comes first, so every -1 below leaves the reset state plus whatever the failed read
  // had already stored.
  reset_mesh_state(mesh, model);
  try {
    // A GOCAD voxet or VTK file returns -1 here without a message.
    if (!read_mesh_body(mesh, ask_options)) return -1;
  } catch (const FileError& e) {
    prompter.show_message(std::string(read_failed) + " : \n" + file_failure_reason(e));
    return -1;
  } catch (const Failure& e) {
    prompter.show_message(e.what());
    return -1;
  } catch (const std::bad_alloc&) {
    prompter.show_message(std::string(read_failed) + " : \n" + error_description(ENOMEM));
    return -1;
  }
  if (mesh.mesh_format == -100) mesh.mesh_format = 0;
  // The cells are checked only after a successful read; a failure there returns -1 before
  // mesh_loaded is set.
  if (check_mesh_cells(mesh, prompter) != 0) return -1;
  // For format 5 with the drape base above its top, the drape is rebuilt from the topography: the
  // top is the lowest topography, and the base lies the mesh's z extent (first node minus last)
  // below it. A topography_min of 100 with z nodes from 50 down to -150 gives top 100, base -100
  // and depth 200.
  if (mesh.mesh_format == 5 && mesh.drape_base > mesh.drape_top) {
    mesh.drape_top = mesh.topography_min;
    mesh.drape_base =
        static_cast<float>(mesh.topography_min - (mesh.z_nodes.front() - mesh.z_nodes.back()));
    mesh.drape_depth = mesh.drape_top - mesh.drape_base;
  }
  // A mesh counts as draped only when it has topography, its format is above 0 and its topography
  // is not flat.
  mesh.mesh_is_draped =
      mesh.has_topography && mesh.mesh_format > 0 && mesh.topography_max > mesh.topography_min;
  mesh.mesh_loaded = true;
  return 0;
}

}  // namespace ostrel::kestrel

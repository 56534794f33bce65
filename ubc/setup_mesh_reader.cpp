/*
 * Reads the setup program's mesh file: the counts line, the origin, the x, y and z width lists,
 * and then optional extension lines. The extension lines are taken only in this order: format,
 * topo drape, air cells, sea cells, a topography block, a trapezoid block. Each is recognised by
 * its leading text on the next nonblank line. MeshTokens carries the read position between the
 * blocks, and drop_line() discards the rest of the current line before a block starts. A bad count
 * or value ends the read through tokens.fail with its message. read_setup_mesh_cells reads the
 * counts itself and stops after the widths.
 */
#include "ubc/setup_mesh_reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"

namespace ostrel::ubc {

namespace {

// Reads the topography block into the node grid. Returns false when a blank line or the
// end of the file inside the block ends the whole reading.
bool read_topography_block(MeshTokens& tokens, SetupMeshFile& file) {
  TextFile& source = tokens.source();
  // Worked in 64 bits so the product cannot overflow: nx = ny = 100 gives 10201 nodes.
  const std::uint64_t nodes =
      (static_cast<std::uint64_t>(file.mesh.nx()) + 1) * (file.mesh.ny() + 1);
  tokens.check_room_for(nodes, 2, "topography block");
  std::vector<float>& grid = file.nodes.topography;
  // Every node starts unknown, so nodes left unread keep unknown_elevation.
  grid.assign(static_cast<std::size_t>(nodes), unknown_elevation);
  // Set before reading, so even a block cut short marks the mesh as having topography.
  file.extension.has_topography = true;
  bool any = false;
  float least = 0, greatest = 0;
  std::string rest;
  bool complete = true;
  for (std::uint64_t i = 0; i < nodes; ++i) {
    // A line may hold many values, one token a node. When the current line is used up the next is
    // read, and a blank line or the end of the file ends the block, leaving the remaining nodes
    // unknown.
    while (trim_blanks(rest).empty()) {
      if (source.at_end()) {
        complete = false;
        break;
      }
      rest = read_text_line(source);
      if (trim_blanks(rest).empty()) {
        complete = false;
        break;
      }
    }
    if (!complete) break;
    double value = 0;
    // The token is used up even when it is not a number, so that node stays unknown and the next
    // token goes to the next node.
    if (!read_number(next_token(rest), value)) continue;  // unknown node
    const float elevation = static_cast<float>(value);
    grid[i] = elevation;
    // The least and greatest values span only the nodes that were read; with none read, both are
    // 0.
    if (!any || elevation < least) least = elevation;
    if (!any || elevation > greatest) greatest = elevation;
    any = true;
  }
  file.topography_min = least;
  file.topography_max = greatest;
  // False tells read_extension_lines to stop, so no trapezoid block is read after an incomplete
  // topography block.
  return complete;
}

void read_trapezoid_block(MeshTokens& tokens, SetupMeshFile& file) {
  const std::size_t nodes = (static_cast<std::size_t>(file.mesh.nx()) + 1) * (file.mesh.ny() + 1);
  // Holds two values a node. drop_line starts them on a fresh line, and next_number takes them
  // across as many lines as they need.
  tokens.check_room_for(2 * nodes, 2, "trapezoid block");
  file.extension.format_code = 4;
  file.extension.trapezoid = true;
  file.nodes.trapezoid_xy.assign(2 * nodes, 0.0);
  tokens.drop_line();
  for (double& value : file.nodes.trapezoid_xy) value = tokens.next_number("trapezoid block");
}

// Returns the leading number of the next token as a whole number, halves to even; a value
// beyond 32 bits ends the read with the message given.
int whole_number_of(const MeshTokens& tokens, std::string& rest, std::string_view refusal) {
  // Under the default rounding, nearbyint halves to even, so 2.5 gives 2 and 3.5 gives 4. The
  // negated range test also refuses NaN.
  const double value = std::nearbyint(leading_value(next_token(rest)));
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) tokens.fail(std::string(refusal));
  return static_cast<int>(value);
}

// Reads the origin and the widths after the counts line.
Mesh read_cells(MeshTokens& tokens, std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  tokens.check_counts(nx, ny, nz);
  tokens.drop_line();
  Mesh mesh;
  mesh.x0 = tokens.next_number("origin");
  mesh.y0 = tokens.next_number("origin");
  mesh.z0 = tokens.next_number("origin");
  mesh.x_widths = read_width_list(tokens, 'x', nx, false);
  mesh.y_widths = read_width_list(tokens, 'y', ny, false);
  mesh.z_widths = read_width_list(tokens, 'z', nz, false);
  // The completeness checks come after all three lists, so a list cut short by the end of the file
  // is reported with its first missing cell.
  check_complete(tokens, 'x', mesh.x_widths, nx, 1);
  check_complete(tokens, 'y', mesh.y_widths, ny, 1);
  check_complete(tokens, 'z', mesh.z_widths, nz, 1);
  return mesh;
}

}  // namespace

std::vector<double> read_width_list(MeshTokens& tokens, char axis, std::int64_t count,
                                    bool node_values) {
  const std::string axis_name(1, axis);
  TextFile& source = tokens.source();
  std::vector<double> values;
  // The reservation is capped at about half the file's size plus one, so a huge count does not
  // reserve more than the file could hold.
  values.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(count, source.size() / 2 + 1)));
  tokens.drop_line();
  std::string token;
  while (static_cast<std::int64_t>(values.size()) < count) {
    if (!tokens.next_on_line(token)) {
      // The end of the file stops the list short, leaving check_complete to report it. For node
      // values, a line that mentions "coordinates" is skipped.
      if (source.at_end()) break;
      const std::string line(trim_blanks(read_whole_text_line(source)));
      if (node_values && line.find("coordinates") != std::string::npos) continue;
      tokens.set_line(line);
      continue;
    }
    const auto star = token.find('*');
    if (star == std::string::npos) {
      const double value = leading_value(token);
      // The negated test also refuses NaN; node values may be zero or negative.
      if (!node_values && !(value > 0))
        tokens.fail("The " + axis_name + " mesh value is not positive : " + token);
      values.push_back(value);
      continue;
    }
    const std::string count_text = token.substr(0, star);
    std::string width_text = token.substr(star + 1);
    // "3*10" gives three 10s. "3*" followed by a separate token on the same line takes its width
    // from that token.
    if (trim_blanks(width_text).empty() && !tokens.next_on_line(width_text)) width_text.clear();
    const std::int64_t repeat = count_from_token(count_text);
    if (repeat < 1)
      tokens.fail("The " + axis_name + " mesh cell multiple is invalid : " + count_text);
    const double width = leading_value(width_text);
    if (!(width > 0))
      tokens.fail("The " + axis_name + " mesh cell multiple is not positive : " + count_text);
    const auto missing = count - static_cast<std::int64_t>(values.size());
    // A repeat is clipped to the values still due: with 3 of 5 read, "4*10" adds only 2.
    values.insert(values.end(), static_cast<std::size_t>(std::min(repeat, missing)), width);
  }
  return values;
}

void check_complete(const MeshTokens& tokens, char axis, const std::vector<double>& values,
                    std::int64_t count, std::int64_t first_cell) {
  if (static_cast<std::int64_t>(values.size()) >= count) return;
  // For example, 7 of 10 widths with first_cell 1 reports cell 8.
  const auto cell =
      std::max<std::int64_t>(static_cast<std::int64_t>(values.size()) + first_cell, 1);
  tokens.fail(bad_cell_message(axis, cell, 0.0));
}

void read_extension_lines(MeshTokens& tokens, SetupMeshFile& file) {
  MeshExtension& e = file.extension;
  TextFile& source = tokens.source();
  std::string line = read_next_nonblank_line(source);
  const auto tokens_after = [&](std::size_t head) {
    return line.size() > head ? line.substr(head) : std::string();
  };
  if (starts_with_text(line, "Mesh format:")) {
    // 12, 16 and 20 are the lengths of the heads "Mesh format:", "Mesh topo drape:" and "Number of
    // air cells:" / "Number of sea cells:".
    std::string rest = tokens_after(12);
    e.format_code = whole_number_of(tokens, rest, invalid_format);
    e.write_extension = true;
    line = read_next_nonblank_line(source);
  }
  if (starts_with_text(line, "Mesh topo drape:")) {
    std::string rest = tokens_after(16);
    e.drape_top = static_cast<float>(leading_value(next_token(rest)));
    e.drape_base = static_cast<float>(leading_value(next_token(rest)));
    // A top of 100 and a base of 40 give a drape depth of 60.
    file.drape_depth = e.drape_top - e.drape_base;
    line = read_next_nonblank_line(source);
  }
  // Air cells are taken before sea cells. A sea line followed by an air line leaves the air line
  // unread.
  for (auto [head, cells] : {std::pair{"Number of air cells:", &e.air_cells},
                             std::pair{"Number of sea cells:", &e.sea_cells}}) {
    if (!starts_with_text(line, head)) continue;
    std::string rest = tokens_after(20);
    *cells = whole_number_of(tokens, rest, invalid_cell_count);
    line = read_next_nonblank_line(source);
  }
  // This check runs whether or not the lines were present, and sums in 64 bits against nz.
  if (e.air_cells < 0 || e.sea_cells < 0 ||
      static_cast<std::int64_t>(e.air_cells) + e.sea_cells > file.mesh.nz())
    tokens.fail(std::string(invalid_cell_count));

  if (starts_with_text(line, "Topography")) {
    // For format codes 3 and 5, the origin's z is set to 0 before the block is read.
    if (e.format_code == 3 || e.format_code == 5) file.mesh.z0 = 0;
    if (!read_topography_block(tokens, file)) return;
    line = read_next_nonblank_line(source);
    const auto& grid = file.nodes.topography;
    // A topography is flat when nothing but blanks follows the block, every read node has the same
    // elevation, and at least one node is above unknown_elevation.
    if (trim_blanks(line).empty() && source.at_end() &&
        file.topography_min == file.topography_max &&
        std::any_of(grid.begin(), grid.end(), [](float v) { return v > unknown_elevation; })) {
      // A flat topography: the mesh is a plain mesh whose top is that elevation.
      file.mesh.z0 = file.topography_min;
      e.has_topography = false;
      file.topography_min = file.topography_max = 0;
      e.drape_top = e.drape_base = file.drape_depth = 0;
      e.format_code = 0;
      return;
    }
  }
  if (starts_with_text(line, "Trapezoidal")) read_trapezoid_block(tokens, file);
}

SetupMeshFile read_setup_mesh(MeshTokens& tokens, std::int64_t nx, std::int64_t ny,
                              std::int64_t nz) {
  SetupMeshFile file;
  // The caller has already read the counts line, and MeshTokens stands on it.
  file.mesh = read_cells(tokens, nx, ny, nz);
  read_extension_lines(tokens, file);
  return file;
}

Mesh read_setup_mesh_cells(TextFile& source, const std::filesystem::path& file) {
  MeshTokens tokens(source, file);
  std::string counts = read_next_nonblank_line(source);
  std::int64_t n[3];
  // The three counts come from the first nonblank line. No extension lines are read here.
  for (auto& each : n) each = count_from_token(next_token(counts));
  return read_cells(tokens, n[0], n[1], n[2]);
}

}  // namespace ostrel::ubc

/*
 * Writes the topo file for one window of the mesh through the buffer of an OutputFile. For UBC
 * Gravity V2 it writes a header of column counts, then one line per column: the x index, the y
 * index and the air-cell count. For every other method it writes a header with the point count,
 * then the node points when they are asked for, then one point per column centre. Each line is
 * built from right-justified fields, ends with CR LF and may flush the buffer; the file is
 * committed only after its last line, so a throw leaves it uncommitted.
 */
#include "kestrel/topography/topography_file_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "common/error_message.h"
#include "common/number_format.h"
#include "failure/failure.h"
#include "fileio/output_file.h"
#include "numtext/shown_decimals.h"

namespace ostrel::kestrel {
namespace {

// A field right-justified in `width` columns; a text that fills the field or more gets a
// blank before it, so that it never runs into the field before.
char* put_field(char* out, const char* text, std::size_t size, std::size_t width) {
  // A text of 8 characters in a 10-column field gets 2 blanks; a text of 10 or more gets one blank
  // and the field grows past its width.
  const std::size_t blanks = size >= width ? 1 : width - size;
  std::memset(out, ' ', blanks);
  std::memcpy(out + blanks, text, size);
  return out + blanks + size;
}

void append_field(std::string& line, std::string_view text, std::size_t width) {
  // The widths used here are at most 10, and to_chars text for a long long is at most 20
  // characters, so a blank and the text fit in 32.
  char field[32];
  line.append(field, put_field(field, text.data(), text.size(), width));
}

char* put_elevation(char* out, double value) {
  char text[max_shown_decimals_text];
  const char* end = write_shown_decimals(text, value, 4);
  // Coordinates and elevations alike take 14 columns.
  return put_field(out, text, static_cast<std::size_t>(end - text), 14);
}

void append_count(std::string& line, long long value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  append_field(line, std::string_view(text, result.ptr - text), 10);
}

std::string whole(long long value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return " " + std::string(text, result.ptr) + " ";
}

// Four elevations' fields and the line end, made in place and appended at once.
void point_line(std::string& out, double x, double y, double first, double second) {
  // The programs that read the file hold its numbers as 32-bit reals.
  for (const double elevation : {first, second})
    if (!(std::fabs(elevation) <= 3.4028234663852886e38))
      throw Failure("the elevation " + general_text(elevation) + " at x " + general_text(x) +
                    ", y " + general_text(y) + " lies outside the range of a 32-bit real");
  // Room for four fields, each a blank and the longest shown-decimals text, plus two bytes for CR
  // LF.
  char line[4 * (max_shown_decimals_text + 1) + 2];
  char* end = put_elevation(line, x);
  end = put_elevation(end, y);
  end = put_elevation(end, first);
  end = put_elevation(end, second);
  std::memcpy(end, "\r\n", 2);
  out.append(line, end + 2);
}

void write_file(const std::filesystem::path& path, inversion_method method, int shift_option,
                const mesh_grid& mesh, const mesh_topography& t, const topography_window& w,
                int point_mode) {
  const int nx = mesh.nx;
  // Nodes run from x_first to x_last, so the columns are their difference: nodes 1..3 by 1..2 give
  // 2 by 1 columns.
  const long long columns_x = w.x_last - w.x_first, columns_y = w.y_last - w.y_first;
  OutputFile file(path);
  std::string& out = file.buffer();
  // Maps a 1-based column to its place in the row-major per-column arrays, nx per row: column (3,
  // 2) with nx 10 is at 12.
  auto column = [&](int x, int y) { return static_cast<std::size_t>(y - 1) * nx + (x - 1); };
  if (method == inversion_method::ubc_gravity_v2) {
    out += whole(columns_x) + whole(columns_y) + "\r\n";
    for (int y = w.y_first; y < w.y_last; ++y)
      for (int x = w.x_first; x < w.x_last; ++x) {
        append_count(out, x);
        append_count(out, y);
        append_count(out, t.air_cells[column(x, y)]);
        out += "\r\n";
        file.flush_if_full();
      }
    file.commit();
    return;
  }
  const bool nodes = point_mode == topo_nodes_and_columns;
  long long count = columns_x * columns_y;
  // The node points add (columns_x+1)*(columns_y+1): the 2 by 1 window above gives 2 + 6 = 8. The
  // header must match the lines written below it.
  if (nodes) count += (columns_x + 1) * (columns_y + 1);
  out += whole(count) + "\r\n";
  if (nodes)
    for (int y = w.y_first; y <= w.y_last; ++y)
      for (int x = w.x_first; x <= w.x_last; ++x) {
        // The node grid holds nx+1 values per row.
        const double z = t.node_grid[static_cast<std::size_t>(y - 1) * (nx + 1) + (x - 1)];
        point_line(out, mesh.x_nodes[x - 1], mesh.y_nodes[y - 1], z, z);
        file.flush_if_full();
      }
  for (int y = w.y_first; y < w.y_last; ++y)
    for (int x = w.x_first; x < w.x_last; ++x) {
      const std::size_t at = column(x, y);
      const double ground = t.cell_grid[at];
      const double xc = mesh.x_centres[x - 1], yc = mesh.y_centres[y - 1];
      if (nodes) {
        point_line(out, xc, yc, ground, ground);
      } else {
        // The true ground and the level snapped to the mesh by the column's air cells; shift
        // option 1 writes the snapped level first.
        const double snapped = ground_level(mesh.z_nodes, t.air_cells[at]);
        if (shift_option == 1)
          point_line(out, xc, yc, snapped, ground);
        else
          point_line(out, xc, yc, ground, snapped);
      }
      file.flush_if_full();
    }
  file.commit();
}

}  // namespace

void write_topo_file(const std::filesystem::path& path, inversion_method method, int shift_option,
                     const mesh_grid& mesh, const mesh_topography& topography,
                     const topography_window& window, int point_mode) {
  try {
    write_file(path, method, shift_option, mesh, topography, window, point_mode);
  } catch (const std::exception& error) {
    // Any standard exception, the 32-bit range check among them, becomes a single failure about
    // writing the topo file.
    throw error_failure("writing the topo file", describe_exception(error));
  }
}

}  // namespace ostrel::kestrel

/*
 * Turns a mesh into the text of a UBC mesh file, in one of two forms, and writes it to disk.
 * mesh_file_text picks the form. run_length_text writes the counts, the origin and the widths with
 * CR LF endings and, when asked, the extension lines, once check_nodes has found that the node
 * values cover every node. free_format_text writes the same three parts with LF endings and no
 * extension. write_mesh_file builds the whole text before it writes anything.
 */
#include "ubc/mesh_file_writer.h"

#include <cmath>
#include <string_view>

#include "common/number_format.h"
#include "failure/failure.h"
#include "fileio/output_file.h"
#include "fortio/edit_fields.h"
#include "fortio/free_format.h"

namespace ostrel::ubc {

namespace {

constexpr std::string_view crlf = "\r\n";
// Widths closer than this to a run's first width continue the run.
constexpr double run_tolerance = 0.001;
// Field width of a list entry. A list stands on one line however long, as the field's
// common readers take one line an axis and would misread a list wrapped onto the next.
constexpr std::size_t entry_field = 11;
// A topography line is written once it exceeds this length.
constexpr std::size_t topography_line_limit = 70;

// The origin's numbers as the print statement writes them: the signed general form without
// a zero before the point (" .5", "-.25").
template <class Real>
std::string origin_text(Real value) {
  std::string text = signed_general_text(value);
  // Drops the zero after the sign, so " 0.5" becomes " .5"; " 10.5" is left alone because its
  // integer part is not a lone 0.
  if (text.size() > 2 && text[1] == '0' && text[2] == '.') text.erase(1, 1);
  return text;
}

// A run of 3 widths of 5 gives "3*5.0000"; a single width of 12.5 gives "12.5000", with no count.
std::string width_entry(std::size_t count, double width) {
  std::string entry;
  if (count > 1) {
    entry = integer_text(static_cast<long long>(count));
    entry += '*';
  }
  entry += format_number(width, "0.0000");
  return entry;
}

void append_padded(std::string& line, std::string_view entry, std::size_t field) {
  // An entry of 11 characters or more gets no blanks and stands whole.
  if (entry.size() < field) line.append(field - entry.size(), ' ');
  line += entry;
}

void append_topography_block(std::string& out, int nx, int ny, std::span<const float> grid) {
  out += "Topography (from lower-left by row)";
  out += crlf;
  std::string line;
  std::size_t node = 0;
  // Rows run from 0 to ny and columns from 0 to nx, because each axis has one more node than
  // cells; node runs on through the flat grid across rows, and check_nodes has already checked the
  // grid's size.
  for (int row = 0; row <= ny; ++row) {
    for (int column = 0; column <= nx; ++column) {
      line += format_number(grid[node++], "0.00");
      line += "  ";
      // Each entry carries two trailing blanks, and a line is written only after it passes 70
      // characters, so it may run a little beyond that.
      if (line.size() > topography_line_limit) {
        out += line;
        out += crlf;
        line.clear();
      }
    }
    // Ends the row here, so the next row of nodes starts on a fresh line.
    if (!line.empty()) {
      out += line;
      out += crlf;
      line.clear();
    }
  }
}

void append_trapezoid_block(std::string& out, std::size_t nodes, std::span<const double> xy) {
  out += "Trapezoidal nodes";
  out += crlf;
  for (std::size_t node = 0; node < nodes; ++node) {
    // Each node takes two entries: x at 2*node and y at 2*node+1.
    out += format_number(xy[2 * node], "0.00");
    out += "  ";
    out += format_number(xy[2 * node + 1], "0.00");
    out += crlf;
  }
}

bool writes_topography(const MeshExtension& e) {
  return e.has_topography && e.format_code >= 2 && e.format_code <= 5;
}

// Refuses node values that do not cover every node the extension writes.
void check_nodes(std::size_t nodes, const MeshExtension& e, const MeshNodes& values) {
  // The append functions index the node values without checks, so their sizes must be settled
  // here, before anything is written.
  if (writes_topography(e) && values.topography.size() < nodes)
    throw Failure("the topography grid does not cover the mesh nodes");
  if (e.trapezoid && values.trapezoid_xy.size() < 2 * nodes)
    throw Failure("the trapezoid nodes do not cover the mesh nodes");
}

void append_extension(std::string& out, int nx, int ny, const MeshExtension& e,
                      const MeshNodes& values) {
  const int code = e.format_code;
  out += "Mesh format: " + integer_text(code) + std::string(crlf);
  // The drape line is written only for code 5, and only when the top lies above the base;
  // otherwise neither value appears.
  if (code == 5 && e.drape_top > e.drape_base) {
    out += "Mesh topo drape: " + format_number(e.drape_top, "0.0") + " " +
           format_number(e.drape_base, "0.0") + std::string(crlf);
  }
  // The counts are written with one decimal, so 12 air cells appear as "12.0".
  if (e.air_cells > 0)
    out += "Number of air cells: " + format_number(e.air_cells, "0.0") + std::string(crlf);
  if (e.sea_cells > 0)
    out += "Number of sea cells: " + format_number(e.sea_cells, "0.0") + std::string(crlf);
  if (writes_topography(e)) append_topography_block(out, nx, ny, values.topography);
  if (e.trapezoid)
    append_trapezoid_block(out, (static_cast<std::size_t>(nx) + 1) * (ny + 1), values.trapezoid_xy);
}

template <class Real>
std::string run_length_text(const BasicMesh<Real>& mesh, const MeshExtension& extension,
                            const MeshNodes& nodes) {
  // Checked first, so node values that fall short throw before any text is built.
  if (extension.write_extension)
    check_nodes((static_cast<std::size_t>(mesh.nx()) + 1) * (mesh.ny() + 1), extension, nodes);
  std::string out = integer_text(mesh.nx()) + " " + integer_text(mesh.ny()) + " " +
                    integer_text(mesh.nz()) + std::string(crlf);
  out += origin_text(mesh.x0) + " " + origin_text(mesh.y0) + " " + origin_text(mesh.z0) +
         std::string(crlf);
  for (const auto* widths : {&mesh.x_widths, &mesh.y_widths, &mesh.z_widths}) {
    if constexpr (std::is_same_v<Real, double>) {
      out += run_length_list(*widths);
    } else {
      // run_length_list takes only doubles, so the 32-bit widths are widened first; widening a
      // float to a double is exact.
      const std::vector<double> wide(widths->begin(), widths->end());
      out += run_length_list(wide);
    }
  }
  if (extension.write_extension) append_extension(out, mesh.nx(), mesh.ny(), extension, nodes);
  return out;
}

// A width list on one line, each run of equal widths as "n*w".
template <class Real>
std::string free_format_list(std::span<const Real> widths) {
  std::string line;
  for (std::size_t i = 0; i < widths.size();) {
    std::size_t run = 1;
    while (i + run < widths.size() && widths[i + run] == widths[i]) ++run;
    line += ' ';
    if (run > 1) {
      line += integer_text(static_cast<long long>(run));
      line += '*';
    }
    fortio::put_general(line, widths[i]);
    i += run;
  }
  line += '\n';
  return line;
}

template <class Real>
std::string free_format_text(const BasicMesh<Real>& mesh) {
  std::string out =
      fortio::FreeRecord().number(mesh.nx()).number(mesh.ny()).number(mesh.nz()).str() + "\n";
  out += fortio::FreeRecord().number(mesh.x0).number(mesh.y0).number(mesh.z0).str() + "\n";
  for (const auto* widths : {&mesh.x_widths, &mesh.y_widths, &mesh.z_widths})
    out += free_format_list(std::span<const Real>(*widths));
  return out;
}

}  // namespace

std::string run_length_list(std::span<const double> widths) {
  std::string line;
  std::size_t i = 0;
  while (i < widths.size()) {
    const double first = widths[i];
    std::size_t run = 1;
    while (i + run < widths.size() && std::abs(widths[i + run] - first) < run_tolerance) ++run;
    i += run;
    const std::string entry = width_entry(run, first);
    // The last entry is written unpadded and the line ends right after it; an empty list gives a
    // bare CR LF.
    if (i == widths.size()) {
      line += entry;
      break;
    }
    // "2*10.0000" has 9 characters, so it gets two leading blanks, then one separating blank.
    append_padded(line, entry, entry_field);
    line += ' ';
  }
  line += crlf;
  return line;
}

template <class Real>
std::string mesh_file_text(const BasicMesh<Real>& mesh, MeshNumbers numbers,
                           const MeshExtension& extension, const MeshNodes& nodes) {
  // Any other value takes the free format, which ignores the extension and the node values.
  if (numbers == MeshNumbers::run_lengths) return run_length_text(mesh, extension, nodes);
  return free_format_text(mesh);
}

template <class Real>
void write_mesh_file(const std::filesystem::path& path, const BasicMesh<Real>& mesh,
                     MeshNumbers numbers, const MeshExtension& extension, const MeshNodes& nodes) {
  // The text is built before the OutputFile is created, so a Failure from check_nodes throws
  // before the file is touched.
  const std::string text = mesh_file_text(mesh, numbers, extension, nodes);
  OutputFile file(path);
  file.write(text);
  file.commit();
}

// Explicit instantiations for both mesh kinds, since the templates are defined only in this file.
template std::string mesh_file_text(const Mesh&, MeshNumbers, const MeshExtension&,
                                    const MeshNodes&);
template std::string mesh_file_text(const Mesh32&, MeshNumbers, const MeshExtension&,
                                    const MeshNodes&);
template void write_mesh_file(const std::filesystem::path&, const Mesh&, MeshNumbers,
                              const MeshExtension&, const MeshNodes&);
template void write_mesh_file(const std::filesystem::path&, const Mesh32&, MeshNumbers,
                              const MeshExtension&, const MeshNodes&);

}  // namespace ostrel::ubc

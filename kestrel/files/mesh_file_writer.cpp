// The mesh file writer. Every line ends with CR LF. A width list is written as entries
// in 11-character fields; an entry wider than its field is written whole, still followed
// by a blank, so that no digit is lost and neighbours never run together.
#include "kestrel/files/mesh_file_writer.h"

#include <cmath>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "kestrel/files/file_common.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view write_failed = "An error occurred while writing the mesh file: ";

constexpr std::string_view line_end = "\r\n";
// Widths closer than this to a run's first width continue the run.
constexpr double run_tolerance = 0.001;
// Field width of a list entry; a line is written once it exceeds the line limit,
// so a full line holds 11 fields of 12 characters.
constexpr std::size_t entry_field = 11;
constexpr std::size_t width_line_limit = 131;
// A topography line is written once it exceeds this length.
constexpr std::size_t topography_line_limit = 70;

// The origin's numbers are written as the print statement writes them: the signed
// general form without a zero before the point (" .5", "-.25").
std::string origin_text(double value) {
  std::string text = signed_general_text(value);
  if (text.size() > 2 && text[1] == '0' && text[2] == '.') text.erase(1, 1);
  return text;
}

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
  if (entry.size() < field) line.append(field - entry.size(), ' ');
  line += entry;
}

// Checks that the window lies inside the node arrays; returns an empty text or the reason.
std::string window_problem(const node_window& w, const mesh_geometry& g) {
  const auto inside = [](int first, int last, std::size_t nodes) {
    return first >= 1 && first < last && static_cast<std::size_t>(last) <= nodes;
  };
  if (!inside(w.x_first, w.x_last, g.x_nodes.size()) ||
      !inside(w.y_first, w.y_last, g.y_nodes.size()) ||
      !inside(w.z_first, w.z_last, g.z_nodes.size()) || g.x_widths.size() + 1 < g.x_nodes.size() ||
      g.y_widths.size() + 1 < g.y_nodes.size() || g.z_widths.size() + 1 < g.z_nodes.size())
    return "the node window lies outside the mesh";
  return {};
}

void append_topography_block(std::string& out, const node_window& w, const mesh_geometry& g) {
  const std::size_t columns = g.x_nodes.size();
  out += "Topography (from lower-left by row)";
  out += line_end;
  std::string line;
  for (int row = w.y_first - 1; row < w.y_last; ++row) {
    for (int column = w.x_first - 1; column < w.x_last; ++column) {
      line += format_number(g.node_topography[row * columns + column], "0.00");
      line += "  ";
      if (line.size() > topography_line_limit) {
        out += line;
        out += line_end;
        line.clear();
      }
    }
    if (!line.empty()) {
      out += line;
      out += line_end;
      line.clear();
    }
  }
}

void append_trapezoid_block(std::string& out, const node_window& w, const mesh_geometry& g) {
  const std::size_t columns = g.x_nodes.size();
  out += "Trapezoidal nodes";
  out += line_end;
  for (int row = w.y_first - 1; row < w.y_last; ++row) {
    for (int column = w.x_first - 1; column < w.x_last; ++column) {
      const std::size_t node = row * columns + column;
      out += format_number(g.trapezoid_nodes[2 * node], "0.00");
      out += "  ";
      out += format_number(g.trapezoid_nodes[2 * node + 1], "0.00");
      out += line_end;
    }
  }
}

void append_extension(std::string& out, const node_window& w, const mesh_geometry& g,
                      const mesh_extension& e) {
  const int code = e.format_code;
  out += "Mesh format: " + integer_text(code) + std::string(line_end);
  if (code == 5 && e.drape_top > e.drape_base) {
    out += "Mesh topo drape: " + format_number(e.drape_top, "0.0") + " " +
           format_number(e.drape_base, "0.0") + std::string(line_end);
  }
  if (e.air_cells > 0)
    out += "Number of air cells: " + format_number(e.air_cells, "0.0") + std::string(line_end);
  if (e.sea_cells > 0)
    out += "Number of sea cells: " + format_number(e.sea_cells, "0.0") + std::string(line_end);
  if (code >= 2 && code <= 5 && e.has_topography) append_topography_block(out, w, g);
  if (e.trapezoid) append_trapezoid_block(out, w, g);
}

// Checks that the topography and trapezoid arrays cover every node the extension writes.
std::string extension_problem(const mesh_geometry& g, const mesh_extension& e) {
  if (!e.write_extension) return {};
  const std::size_t nodes = g.x_nodes.size() * g.y_nodes.size();
  if (e.has_topography && e.format_code >= 2 && e.format_code <= 5 &&
      g.node_topography.size() < nodes)
    return "the topography grid does not cover the mesh nodes";
  if (e.trapezoid && g.trapezoid_nodes.size() < 2 * nodes)
    return "the trapezoid nodes do not cover the mesh nodes";
  return {};
}

}  // namespace

mesh_geometry geometry_of(const inversion_mesh& mesh) {
  return {mesh.x_nodes,  mesh.y_nodes,  mesh.z_nodes,         mesh.x_widths,
          mesh.y_widths, mesh.z_widths, mesh.node_topography, mesh.trapezoid.node_xy};
}

std::string format_width_list(std::span<const double> widths) {
  std::string out;
  std::string line;
  std::size_t i = 0;
  while (i < widths.size()) {
    const double first = widths[i];
    std::size_t run = 1;
    while (i + run < widths.size() && std::abs(widths[i + run] - first) < run_tolerance) ++run;
    i += run;
    const std::string entry = width_entry(run, first);
    if (i == widths.size()) {
      line += entry;
      break;
    }
    append_padded(line, entry, entry_field);
    line += ' ';
    if (line.size() > width_line_limit) {
      out += line;
      out += line_end;
      line.clear();
    }
  }
  out += line;
  out += line_end;
  return out;
}

int write_mesh_file(const std::filesystem::path& path, const node_window& window,
                    const mesh_geometry& geometry, const mesh_extension& extension,
                    Prompt& prompter) {
  std::string problem = window_problem(window, geometry);
  if (problem.empty()) problem = extension_problem(geometry, extension);
  if (!problem.empty()) {
    prompter.show_message(std::string(write_failed) + problem);
    return -1;
  }
  const node_window& w = window;
  std::string out;
  out += integer_text(w.x_last - w.x_first) + " " + integer_text(w.y_last - w.y_first) + " " +
         integer_text(w.z_last - w.z_first) + std::string(line_end);
  out += origin_text(geometry.x_nodes[w.x_first - 1]) + " " +
         origin_text(geometry.y_nodes[w.y_first - 1]) + " " +
         origin_text(geometry.z_nodes[w.z_first - 1]) + std::string(line_end);
  out += format_width_list(geometry.x_widths.subspan(w.x_first - 1, w.x_last - w.x_first));
  out += format_width_list(geometry.y_widths.subspan(w.y_first - 1, w.y_last - w.y_first));
  out += format_width_list(geometry.z_widths.subspan(w.z_first - 1, w.z_last - w.z_first));
  if (extension.write_extension) append_extension(out, w, geometry, extension);

  output_file file(path);
  file.write(out);
  return commit_output(file, prompter, write_failed);
}

}  // namespace ostrel::kestrel

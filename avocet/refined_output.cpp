/*
 * Writes a run's results into the output folder DATAD: the refined model and its copy with the
 * refined mesh, the tile boundaries taken from the refined axes, then the refined data and
 * topography and, for each tile, a mesh cut from the refined mesh with its data and topography. A
 * tile's four axis indices choose its cells, and its data window chooses the nodes that bound what
 * MKDATA writes. The count MKDATA returns decides whether MKTOPO receives the data file, and it
 * goes into the tile's iter_all line.
 */
#include "avocet/refined_output.h"

#include <algorithm>

#include "avocet/data_output.h"
#include "avocet/earlier_run.h"
#include "avocet/input_files.h"
#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "avocet/tile_layout.h"
#include "avocet/tile_scripts.h"
#include "avocet/topography_grid.h"
#include "avocet/topography_output.h"
#include "common/number_format.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/free_format.h"
#include "fortio/text_files.h"
#include "ubc/mesh_file_writer.h"

namespace ostrel::avocet {
namespace {

// Both files receive identical chunks, flushed at each megabyte of text and after the last value,
// so the text is built once; an empty vector writes no line to either.
void write_models(const std::filesystem::path& a, const std::filesystem::path& b,
                  const std::vector<float>& values) {
  fortio::OutputFile first(a), second(b);
  std::string chunk;
  for (std::size_t n = 0; n < values.size(); ++n) {
    chunk += model_line(values[n]);
    chunk.push_back('\n');
    if (chunk.size() >= (1u << 20) || n + 1 == values.size()) {
      first.write(chunk);
      second.write(chunk);
      chunk.clear();
    }
  }
  first.close();
  second.close();
}

void boundary(RunLog& log, double value) { log.both(fortio::FreeRecord().number(value).str()); }

void fill_bounds(TileAxis& t, const Axis& a, int skip_start, int skip_end, std::string_view label,
                 RunLog& log) {
  log.console("");
  log.console_free(label);
  log.log("");
  log.log_free(label);
  // Boundary i is node skip_start + 1 + (i - 1) * core: with skip_start 2 and core 10, nodes 3,
  // 13, 23 and so on.
  int s = skip_start + 1;
  for (int i = 1; i <= t.count; ++i) {
    boundary(log, a.node(s));
    t.bounds[static_cast<std::size_t>(i - 1)] = a.node(s);
    s += t.core;
  }
  // The closing boundary is the node skip_end cells before the axis end, not one more core step,
  // and it lands in bounds[count], so bounds must hold count + 1 entries.
  const double last = a.node(a.count() - skip_end + 1);
  t.bounds[static_cast<std::size_t>(t.count)] = last;
  boundary(log, last);
}

// Widths of a tile axis: its refined cells, with four growing padding cells at each side
// when the tile carries no regional removal.
void tile_axis(const Axis& ref, const TileIndices& index, bool remreg, double step, Axis& out,
               double& origin) {
  // Takes refined cells index[0] through index[3], counted from 1 and inclusive; with {5, 7, 20,
  // 22} that is 18 cells, starting from refined node 5.
  out.MESH.assign(ref.MESH.begin() + (index[0] - 1), ref.MESH.begin() + index[3]);
  origin = ref.node(index[0]);
  if (!remreg) {
    out.MESH.insert(out.MESH.begin(), {8 * step, 4 * step, 2 * step, 1 * step});
    out.MESH.insert(out.MESH.end(), {1 * step, 2 * step, 4 * step, 8 * step});
    // The four padding cells before the tile span 8 + 4 + 2 + 1 = 15 steps, so the origin moves
    // back 15 steps before snapped_position.
    origin = snapped_position(origin - 15 * step);
  }
}

// The last node of a tile's data window along an axis, counted in the tile mesh's nodes:
// the node before its last, or, where the tile ends with its core and no padding (regional
// removal on, no overlap there), the far edge of that core within the refined core, so that
// the data of its last core column reach the tile.
int window_end(const TileIndices& index, int refined_core_last, bool remreg, int tile_cells) {
  if (!remreg) return tile_cells;
  // With {5, 7, 20, 22} the end is 22 - 5 + 1 = 18, the node before the last of 19; with {5, 5,
  // 20, 20} it is 21 - 5 + 1 = 17, the tile's own last node.
  const int end_node = std::max(index[3], std::min(index[2], refined_core_last) + 1);
  return end_node - index[0] + 1;
}

// Whether a tile's data window takes a datum on its first node: not where the tile starts
// with its core (regional removal on, no overlap there), since the refined data place that
// datum in the column before, the last of the core of the tile before.
bool takes_first_node(const TileIndices& index, bool remreg) {
  return !(remreg && index[0] == index[1]);
}

}  // namespace

DataWindow refined_data_window(const Refinement& r) { return {2, r.MXREF, 2, r.MYREF}; }

DataWindow tile_data_window(const Setup& s, const Refinement& r, const TileLayout& t, int i, int j,
                            const Mesh3& m) {
  // i and j count tiles from 1; each window end is capped by the refined core's last cell, which
  // is MXREF less IXSKIP_END along x and MYREF less IYSKIP_END along y.
  const TileIndices& x = t.x.index[static_cast<std::size_t>(i - 1)];
  const TileIndices& y = t.y.index[static_cast<std::size_t>(j - 1)];
  return {1,
          window_end(x, r.MXREF - r.IXSKIP_END, s.REMREG, m.MX()),
          1,
          window_end(y, r.MYREF - r.IYSKIP_END, s.REMREG, m.MY()),
          takes_first_node(x, s.REMREG),
          takes_first_node(y, s.REMREG)};
}

std::string tile_data_name(const Setup& s) {
  return s.REMREG ? (s.ISMAG ? "mag.dat" : "grav.dat") : (s.ISMAG ? "mag.obs" : "grav.obs");
}

void refuse_data_outside_refined_area(const Setup& s, const Refinement& r,
                                      const ObservedData& data) {
  const DataArea area(r.ref, refined_data_window(r));
  long data_read = 0;
  // The first readable line inside the area ends the check, so the stop comes only when every
  // readable line lies outside; unreadable lines are not counted.
  for (const auto& line : data.lines) {
    if (!line.readable) continue;
    if (area.holds(line.x, line.y)) return;
    ++data_read;
  }
  if (data_read == 0) return;
  const std::string which =
      data_read == 1 ? " the one datum read from the data file '"
                     : " all " + std::to_string(data_read) + " data read from the data file '";
  throw Stop(which + s.MAGF + (data_read == 1 ? "' lies" : "' lie") +
             " outside the refined mesh's data area: x " + general_text(area.XMIN) + " to " +
             general_text(area.XMAX) + ", y " + general_text(area.YMIN) + " to " +
             general_text(area.YMAX));
}

Mesh3 tile_mesh(const Setup& s, const Refinement& r, const TileLayout& t, int i, int j) {
  Mesh3 m;
  tile_axis(r.ref.x, t.x.index[static_cast<std::size_t>(i - 1)], s.REMREG, r.DXREF, m.x, m.XOR);
  tile_axis(r.ref.y, t.y.index[static_cast<std::size_t>(j - 1)], s.REMREG, r.DYREF, m.y, m.YOR);
  // Tiles take no z padding: they keep the first NUMZTILE refined layers and the refined z origin.
  m.z.MESH.assign(r.ref.z.MESH.begin(), r.ref.z.MESH.begin() + t.NUMZTILE);
  m.ZOR = r.ref.ZOR;
  m.x.build(m.XOR, false);
  m.y.build(m.YOR, false);
  m.z.build(m.ZOR, true);
  return m;
}

ubc::Mesh mesh_file_of(const Mesh3& mesh) {
  return {mesh.XOR, mesh.YOR, mesh.ZOR, mesh.x.MESH, mesh.y.MESH, mesh.z.MESH};
}

void write_mesh(const std::filesystem::path& path, const Mesh3& mesh) {
  ubc::write_mesh_file(path, mesh_file_of(mesh), ubc::MeshNumbers::free_format);
}

std::string refined_model_name(const Setup& s) { return s.ISMAG ? "refined.sus" : "refined.den"; }

std::string model_line(float value) {
  std::string line;
  fortio::put_exponent(line, value, 14, 6);
  return line;
}

void write_refined_model(const Setup& s, const InversionFiles& f, const Refinement& r,
                         const std::vector<float>& SUSREF, RunLog& log) {
  log.both_free(" output step 1: write out refined sus model");
  log.both("");
  const auto folder = conprog::native_path(s.DATAD);
  write_models(folder / refined_model_name(s), folder / (s.ISMAG ? "maginv3d.sus" : "gzinv3d.den"),
               SUSREF);
  write_mesh(folder / conprog::native_path(f.MESHF), r.ref);
}

void list_tile_boundaries(const Refinement& r, TileLayout& t, RunLog& log) {
  fill_bounds(t.x, r.ref.x, r.IXSKIP_START, r.IXSKIP_END, " X Tile boundaries : ", log);
  fill_bounds(t.y, r.ref.y, r.IYSKIP_START, r.IYSKIP_END, " Y Tile boundaries : ", log);
  log.both("");
}

void write_data_and_tiles(const Setup& s, const InversionFiles& f, const Refinement& r,
                          const TileLayout& t, const TopographyGrid& g, const ObservedData& data,
                          RunLog& log) {
  const auto folder = conprog::native_path(s.DATAD);
  log.both(" output step 3: write out refined obs data file");
  log.both("");
  // Lines passed over in reading the data are reported before any data file is written.
  report_passed_over(data, log);
  const auto data_path = folder / conprog::native_path(f.OMAGF);
  const int refined_count = MKDATA(s, f, r.ref, data, refined_data_window(r), data_path, log);
  if (s.has_topography()) {
    log.console(" output step 4: write out refined topo model");
    log.log(" output step 4: write out refined topo model ");
    // When MKDATA writes no datum, MKTOPO receives an empty path instead of the data file.
    MKTOPO(s, r.ref, g, refined_count > 0 ? data_path : std::filesystem::path(),
           folder / conprog::native_path(f.OTOPOF));
  } else {
    // Without topography, no OTOPOF is written; instead, remove_earlier_file is called on it in
    // the folder.
    remove_earlier_file(folder, f.OTOPOF);
  }

  // iter_all receives one add_tile per tile, with x tiles outer and y tiles inner, each carrying
  // the count MKDATA returned for that tile, and it is closed after the last.
  IterAll iter_all(s);
  log.console(" output step 5: write out tile data");
  log.log(" output step 5: write out tile data ");
  log.both("");
  for (int i = 1; i <= t.x.count; ++i)
    for (int j = 1; j <= t.y.count; ++j) {
      const std::string name = tile_folder_name(i, j);
      log.console(" " + name);
      const auto tile = folder / name;
      const Mesh3 m = tile_mesh(s, r, t, i, j);
      write_mesh(tile / conprog::native_path(f.MESHF), m);
      const std::string data_name = tile_data_name(s);
      // The window comes from the tile mesh just built, whose MX and MY give the padded tiles'
      // window ends.
      const int count =
          MKDATA(s, f, m, data, tile_data_window(s, r, t, i, j, m), tile / data_name, log);
      if (s.has_topography())
        MKTOPO(s, m, g, count > 0 ? tile / data_name : std::filesystem::path(),
               tile / conprog::native_path(f.OTOPOF));
      iter_all.add_tile(name, count);
    }
  log.console("");
  iter_all.close();
}

}  // namespace ostrel::avocet

#include "avocet/section_gridding.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "avocet/lattice_gridding.h"
#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/section_workers.h"
#include "avocet/topography_points.h"
#include "fortio/free_format.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {
namespace {

constexpr float kScale = 1.0e6f;     // values are gridded in millionths
constexpr float kUnscale = 1.0e-6f;  // and read back in whole units

// A section lattice: `count` nodes from `first` at `spacing` along it, counted from
// `offset` (gridding_offset), `rows` nodes from `lowest` to `highest` at the refined z size.
struct Section {
  double offset = 0;
  float first = 0, spacing = 1;
  int count = 0;
  float lowest = 0, highest = 0, dz = 1;
  int rows = 0;
  std::vector<float> grid;  // column fastest, lowest row first

  float at(int column, int row) const {
    return grid[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(count) +
                static_cast<std::size_t>(column - 1)];
  }
  // The grid row of a cell centre: NROW + 1 - NINT of its depth below the top row.
  int row_of(float z) const {
    const int m = std::clamp(static_cast<int>(std::round((highest - z) / dz)), 1, rows);
    return rows + 1 - m;
  }
  // The grid column of a centre: NINT of its offset from the first column, as it is.
  int column_of(double position) const {
    const auto along = static_cast<float>(position - offset);
    return std::clamp(static_cast<int>(std::round((along - first) / spacing)), 1, count);
  }
  // A position along the section as the gridding takes it.
  float along(double position) const { return static_cast<float>(position - offset); }
};

// Rows of both passes: from a whole number of z cells at or above the top node (half a
// cell up, truncated) down to the bottom node.
void set_rows(const Refinement& r, Section& s) {
  // Elevations are gridded as 32-bit reals, as the gridding takes them.
  const auto top_node = static_cast<float>(r.ref.z.node(1));
  const auto bottom = static_cast<float>(r.ref.z.node(r.MZREF + 1));
  const auto cell = static_cast<float>(r.DZREF);
  const double dz = cell;
  auto top = static_cast<float>(std::trunc((static_cast<double>(top_node) + dz / 2.0) / dz) * dz);
  if (top < top_node) top += cell;
  s.highest = top;
  s.dz = cell;
  s.rows = static_cast<int>(std::trunc((static_cast<double>(top) - bottom) / dz + 1.0));
  if (static_cast<float>(s.rows - 1) * cell + bottom < top) ++s.rows;
  s.lowest = top - static_cast<float>(s.rows - 1) * cell;
}

// Columns along an axis: from a whole number of cells at or below half a cell before the
// first node (truncated, no correction) to the last node.
void set_columns(double first_node, double last_node, double cell, Section& s) {
  const double d = cell;
  s.offset = gridding_offset(first_node);
  const auto first = static_cast<float>(std::trunc((first_node - d / 2.0) / d) * d - s.offset);
  const auto last = static_cast<float>(last_node - s.offset);
  s.first = first;
  s.spacing = static_cast<float>(cell);
  s.count = static_cast<int>(std::trunc((static_cast<double>(last) - s.first) / d + 1.0));
  if (static_cast<float>(s.count - 1) * s.spacing + s.first < last) ++s.count;
}

void append_point(std::string& bytes, float a, float b, float value) {
  const float point[3] = {a, b, value};
  bytes.append(reinterpret_cast<const char*>(point), sizeof point);
}

// Grids the points of "grddat.dat" onto the section and reads the grid back; false when
// MINC fails or the grid cannot be read in full. A file that cannot be written (a full
// disk) stops the run: a section set to 0.0 for it would pass for a good one.
bool grid_section(Section& s, std::int32_t& solver_counter) {
  // Values gridded in logarithmic space, where MINC drops values of 0 or below; -1 is the
  // null of a magnetic model.
  const GridLattice lattice{.x0 = s.first,
                            .y0 = s.lowest,
                            .dx = s.spacing,
                            .dy = s.dz,
                            .columns = s.count,
                            .rows = s.rows,
                            .ignored = -1.0f,
                            .iglog = 2};
  try {
    grid_points(lattice, kSectionGridFile, solver_counter);
  } catch (const gridding::MincFailure& failure) {
    if (failure.file_failed())
      throw Stop(" a section of the model could not be gridded: " + std::string(failure.what()));
    return false;
  }
  auto values = read_grid_values(
      kSectionGridFile, static_cast<std::size_t>(s.count) * static_cast<std::size_t>(s.rows));
  if (!values) return false;
  s.grid = std::move(values).value();
  return true;
}

// A value read back: clamped at 0 and scaled back.
float unscaled(float value) { return (value > 0.0f ? value : 0.0f) * kUnscale; }

void warn_failed(RunLog& log, std::string_view along, double at) {
  log.log(fortio::FreeRecord()
              .text(" warning: the section at " + std::string(along) + " =")
              .number(at)
              .text("could not be gridded; its values are set to 0.0")
              .str());
}

// One pass: a section at each position along `along`, all on one lattice. Section n's
// values are taken, layer by layer, at the centres along the lattice's columns.
struct Pass {
  Section lattice;
  std::string indent;           // before the position on the console
  std::string along;            // the axis the positions lie on
  std::vector<double> centres;  // refined centres along the lattice
  std::vector<int> rows;        // the lattice row of each refined layer
  // Writes section n's points; receives its values.
  std::function<void(int n, std::string& bytes)> points;
  std::function<void(int n, const std::vector<float>& values)> store;
  std::function<double(int n)> position;
};

// Grids section n of the pass from the solver counter `start`.
SectionOutcome grid_one(const Pass& pass, int n, std::int32_t start) {
  {
    fortio::OutputFile points(kPointFile);
    pass.points(n, points.buffer());
    points.close();
  }
  Section s = pass.lattice;
  SectionOutcome outcome;
  outcome.end_counter = start;
  outcome.gridded = grid_section(s, outcome.end_counter);
  outcome.values.resize(pass.centres.size() * pass.rows.size());
  if (outcome.gridded) {
    std::vector<int> columns(pass.centres.size());
    for (std::size_t c = 0; c < columns.size(); ++c) columns[c] = s.column_of(pass.centres[c]);
    std::size_t at = 0;
    for (const int row : pass.rows)
      for (const int column : columns) outcome.values[at++] = unscaled(s.at(column, row));
  }
  return outcome;
}

void run_pass(const Pass& pass, int sections, int workers, RunLog& log,
              std::int32_t& solver_counter) {
  SectionRun run;
  run.count = sections;
  run.values = pass.centres.size() * pass.rows.size();
  run.grid = [&pass](int n, std::int32_t start) { return grid_one(pass, n, start); };
  run.begin = [&pass, &log](int n) {
    log.console(fortio::FreeRecord().text(pass.indent).number(pass.position(n)).str());
  };
  run.finish = [&pass, &log](int n, const SectionOutcome& outcome) {
    if (!outcome.gridded) warn_failed(log, pass.along, pass.position(n));
    pass.store(n, outcome.values);
  };
  run_sections(run, workers, solver_counter);
}

}  // namespace

void regrid_by_sections(const Refinement& r, const std::vector<float>& SUS,
                        std::vector<float>& SUSREF, RunLog& log, std::int32_t& solver_counter) {
  const int sections = std::max(r.old.MX(), r.MYREF);
  regrid_by_sections(r, SUS, SUSREF, log, solver_counter, section_workers(sections));
}

void regrid_by_sections(const Refinement& r, const std::vector<float>& SUS,
                        std::vector<float>& SUSREF, RunLog& log, std::int32_t& solver_counter,
                        int workers) {
  const Mesh3& old = r.old;
  const Mesh3& ref = r.ref;
  const int MX = old.MX(), MY = old.MY(), MZ = old.MZ();
  // The first pass's results on (old x columns, refined y rows, refined layers).
  std::vector<float> between(static_cast<std::size_t>(MX) * r.MYREF * r.MZREF);

  log.console_free(" sus pass 1: grid along lines of constant x");
  Pass pass;
  set_rows(r, pass.lattice);
  for (int k = 1; k <= r.MZREF; ++k)
    pass.rows.push_back(pass.lattice.row_of(static_cast<float>(ref.z.mid(k))));
  set_columns(ref.y.node(1), ref.y.node(r.MYREF + 1), r.DYREF, pass.lattice);
  for (int j = 1; j <= r.MYREF; ++j) pass.centres.push_back(ref.y.mid(j));
  pass.indent = "   ";
  pass.along = "x";
  pass.position = [&old](int i) { return old.x.mid(i); };
  pass.points = [&](int i, std::string& bytes) {
    for (int j = 1; j <= MY; ++j)
      for (int k = 1; k <= MZ; ++k) {
        const float value = SUS[cell(MX, MZ, i, j, k)];
        if (value > 0.0f)
          append_point(bytes, pass.lattice.along(old.y.mid(j)), static_cast<float>(old.z.mid(k)),
                       value * kScale);
      }
  };
  pass.store = [&](int i, const std::vector<float>& values) {
    std::size_t at = 0;
    for (int k = 1; k <= r.MZREF; ++k)
      for (int j = 1; j <= r.MYREF; ++j) between[cell(MX, r.MZREF, i, j, k)] = values[at++];
  };
  run_pass(pass, MX, workers, log, solver_counter);

  log.console("");
  log.console_free(" sus pass 2: grid along lines of constant y");
  set_columns(ref.x.node(1), ref.x.node(r.MXREF + 1), r.DXREF, pass.lattice);
  pass.centres.clear();
  for (int i = 1; i <= r.MXREF; ++i) pass.centres.push_back(ref.x.mid(i));
  pass.indent = "    ";
  pass.along = "y";
  pass.position = [&ref](int j) { return ref.y.mid(j); };
  pass.points = [&](int j, std::string& bytes) {
    for (int i = 1; i <= MX; ++i)
      for (int k = 1; k <= r.MZREF; ++k) {
        const float value = between[cell(MX, r.MZREF, i, j, k)];
        if (value > 0.0f)
          append_point(bytes, pass.lattice.along(old.x.mid(i)), static_cast<float>(ref.z.mid(k)),
                       value * kScale);
      }
  };
  pass.store = [&](int j, const std::vector<float>& values) {
    std::size_t at = 0;
    for (int k = 1; k <= r.MZREF; ++k)
      for (int i = 1; i <= r.MXREF; ++i) SUSREF[cell(r.MXREF, r.MZREF, i, j, k)] = values[at++];
  };
  run_pass(pass, r.MYREF, workers, log, solver_counter);
  log.console("");
}

}  // namespace ostrel::avocet

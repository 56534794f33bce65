#include "avocet/tile_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "avocet/mesh_refinement.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "fortio/edit_fields.h"

namespace ostrel::avocet {
namespace {

constexpr std::string_view kNoTileWidth =
    " the maximum tile size must be larger than twice the overlap (and 8 more without "
    "regional removal)";
constexpr std::string_view kNoTile = " the refined core is too small to hold a tile";
constexpr std::string_view kTooManyTiles = " no more than 99 tiles are possible along each axis";

struct AxisPlan {
  char name;       // 'x' or 'y'
  int cells;       // MXREF
  int skip_start;  // IXSKIP_START
  int skip_end;    // IXSKIP_END
  int max_tile;    // NXMAX
  bool limits;     // XMINREF < XMAXREF
  int core_cells() const { return cells - skip_start - skip_end; }
};

enum class Fault { none, no_width, no_tile, too_many, outside };

// The tile count and core of an axis, or why the axis has no layout.
struct AxisCounts {
  Fault fault = Fault::none;
  int count = 0;  // NUMTILEX
  int core = 0;   // NUMXTILE
};

// Tile width before the overlap, in 64 bits: the overlap and the tile size are any 32-bit
// numbers of the setup file, and the searches below go past them.
long long tile_width(long long max_tile, long long overlap, bool remreg) {
  return max_tile - 2 * overlap - (remreg ? 0 : 8);
}

AxisCounts count_tiles(const AxisPlan& a, long long max_tile, long long overlap, bool remreg) {
  const long long n = a.core_cells();
  const long long w = tile_width(max_tile, overlap, remreg);
  if (w <= 0) return {Fault::no_width};
  long long count = n / w;
  if (w * count + 2 * overlap < (a.limits ? n : a.cells)) ++count;
  if (count <= 0 || n <= 0) return {Fault::no_tile};
  if (count > 99) return {Fault::too_many};
  const long long core = n / count;
  if (core <= 0) return {Fault::no_tile};
  // The first and last tiles stop at the mesh's ends; of the others the second starts
  // furthest west and the last but one ends furthest east.
  const bool outside = count > 1 && (a.skip_start + 1 + core - overlap < 1 ||
                                     a.skip_start + (count - 1) * core + overlap > a.cells);
  return {outside ? Fault::outside : Fault::none, static_cast<int>(count), static_cast<int>(core)};
}

bool fits(const AxisPlan& a, long long max_tile, long long overlap, bool remreg) {
  return count_tiles(a, max_tile, overlap, remreg).fault == Fault::none;
}

// The largest overlap below the setup's that fits both axes (in either order), or -1. Once tiles
// are wider than the core on both axes an axis holds one tile or none, and one tile fits: the
// largest overlap that still leaves a tile is then the answer.
long long overlap_that_fits(const AxisPlan& x, const AxisPlan& y, const Setup& s) {
  for (long long overlap = s.OVERLAP - 1; overlap >= 0; --overlap) {
    if (fits(x, x.max_tile, overlap, s.REMREG) && fits(y, y.max_tile, overlap, s.REMREG))
      return overlap;
    auto wider_than_core = [&](const AxisPlan& a) {
      return tile_width(a.max_tile, overlap, s.REMREG) > a.core_cells();
    };
    if (wider_than_core(x) && wider_than_core(y)) {
      auto reach = [](const AxisPlan& a) {
        return static_cast<long long>(a.limits ? a.core_cells() : a.cells);
      };
      const long long one_tile = std::min({overlap, (reach(x) - 1) / 2, (reach(y) - 1) / 2});
      const bool found = one_tile >= 0 && fits(x, x.max_tile, one_tile, s.REMREG) &&
                         fits(y, y.max_tile, one_tile, s.REMREG);
      return found ? one_tile : -1;
    }
  }
  return -1;
}

// The smallest tile size above the setup's that fits the axis with the setup's overlap, or
// -1. Past a tile width of the core and one cell the axis holds one tile or none.
long long tile_size_that_fits(const AxisPlan& a, const Setup& s) {
  for (long long size = a.max_tile + 1LL;
       size <= std::numeric_limits<std::int32_t>::max() &&
       tile_width(size, s.OVERLAP, s.REMREG) <= a.core_cells() + 1LL;
       ++size)
    if (fits(a, size, s.OVERLAP, s.REMREG)) return size;
  return -1;
}

// Stops the run for a fault of the axis other than windows outside the mesh.
void refuse_unless_counted(const AxisCounts& counts, RunLog& log) {
  switch (counts.fault) {
    case Fault::no_width:
      throw log.stop(kNoTileWidth, kNoTileWidth);
    case Fault::no_tile:
      throw log.stop(kNoTile, kNoTile);
    case Fault::too_many:
      throw log.stop(kTooManyTiles, kTooManyTiles);
    case Fault::none:
    case Fault::outside:
      break;
  }
}

// "a maximum x tile size of 17", or "... and a maximum y tile size of 20" for both axes.
std::string sizes_text(const std::vector<std::pair<const AxisPlan*, long long>>& sizes) {
  std::string text;
  for (const auto& [axis, size] : sizes) {
    if (!text.empty()) text += " and ";
    text += std::string("a maximum ") + axis->name + " tile size of " + std::to_string(size);
  }
  return text;
}

// Stops the run when the windows of an axis would reach outside the refined mesh, naming
// every such axis, and an overlap or tile sizes with which every axis fits.
void refuse_outside(const AxisPlan& x, const AxisCounts& x_counts, const AxisPlan& y,
                    const AxisCounts& y_counts, const Setup& s, RunLog& log) {
  std::vector<std::pair<const AxisPlan*, long long>> outside, fitting;
  for (const auto& [axis, counts] : {std::pair{&x, &x_counts}, std::pair{&y, &y_counts}})
    if (counts->fault == Fault::outside) {
      outside.emplace_back(axis, axis->max_tile);
      fitting.emplace_back(axis, tile_size_that_fits(*axis, s));
    }
  if (outside.empty()) return;
  std::string text = " the overlap of " + std::to_string(s.OVERLAP) +
                     " cells reaches outside the refined mesh with " + sizes_text(outside);
  const long long overlap = overlap_that_fits(x, y, s);
  // The sizes help only together: an axis left outside refuses the layout again.
  const bool sizes_fit =
      std::all_of(fitting.begin(), fitting.end(), [](const auto& fit) { return fit.second > 0; });
  if (overlap >= 0 || sizes_fit) text += ": use ";
  if (overlap >= 0) text += "an overlap of " + std::to_string(overlap);
  if (overlap >= 0 && sizes_fit) text += " or ";
  if (sizes_fit) text += sizes_text(fitting);
  throw log.stop(text, text);
}

TileAxis tile_table(const AxisPlan& a, const AxisCounts& counts, int overlap) {
  TileAxis t;
  t.count = counts.count;
  t.core = counts.core;
  int s_first = a.skip_start + 1;
  for (int i = 1; i <= t.count; ++i) {
    // With limits the last core ends at the refined core's far edge and so takes in what
    // the division leaves over; without them it takes in the kept cells as well.
    const int e = i == t.count && a.limits ? a.cells - a.skip_end : s_first + t.core - 1;
    int first, start_overlap;
    if (i > 1) {
      start_overlap = overlap;
      first = s_first - start_overlap;
    } else if (a.limits) {
      start_overlap = std::min(overlap, a.skip_start);
      first = s_first - start_overlap;
    } else {
      start_overlap = s_first - 1;
      first = 1;
    }
    int last, end_overlap;
    if (i < t.count) {
      end_overlap = overlap;
      last = e + end_overlap;
    } else if (a.limits) {
      end_overlap = std::min(overlap, a.skip_end);
      last = e + end_overlap;
    } else {
      last = a.cells;
      end_overlap = last - e;
    }
    // Without limits the first and last tiles take the padding into their cores.
    const int core_first = (i == 1 && !a.limits) ? 1 : first + start_overlap;
    const int core_last = (i == t.count && !a.limits) ? a.cells : last - end_overlap;
    t.index.push_back({first, core_first, core_last, last});
    s_first = e + 1;
  }
  t.bounds.assign(static_cast<std::size_t>(t.count) + 1, 0.0);
  return t;
}

void count_line(RunLog& log, std::string_view label, int value) {
  const std::string line = fortio::Record().a(label).i(value, 6).str();
  log.console(line);
}

}  // namespace

TileLayout plan_tiles(const Setup& s, const Refinement& r, RunLog& log) {
  const AxisPlan x{'x', r.MXREF, r.IXSKIP_START, r.IXSKIP_END, s.NXMAX, s.XMINREF < s.XMAXREF};
  const AxisPlan y{'y', r.MYREF, r.IYSKIP_START, r.IYSKIP_END, s.NYMAX, s.YMINREF < s.YMAXREF};
  const AxisCounts x_counts = count_tiles(x, x.max_tile, s.OVERLAP, s.REMREG);
  refuse_unless_counted(x_counts, log);
  const AxisCounts y_counts = count_tiles(y, y.max_tile, s.OVERLAP, s.REMREG);
  refuse_unless_counted(y_counts, log);
  refuse_outside(x, x_counts, y, y_counts, s, log);
  TileLayout t;
  t.x = tile_table(x, x_counts, s.OVERLAP);
  t.y = tile_table(y, y_counts, s.OVERLAP);
  t.NUMZTILE = r.MZREF;
  return t;
}

void report_tiles(const Setup& s, const Refinement& r, const TileLayout& t, RunLog& log) {
  const int extra = s.REMREG ? 0 : 8;
  const std::vector<std::vector<std::pair<std::string_view, int>>> groups = {
      {{" Number of x tiles: ", t.x.count}, {" Number of y tiles: ", t.y.count}},
      {{" Number of refined x cells : ", r.MXREF},
       {" Number of refined y cells : ", r.MYREF},
       {" Number of refined z cells : ", r.MZREF}},
      {{" Number of x cells per tile: ", t.x.core + 2 * s.OVERLAP + extra},
       {" Number of y cells per tile: ", t.y.core + 2 * s.OVERLAP + extra},
       {" Number of z cells per tile: ", t.NUMZTILE}},
      {{" Number of core x cells per tile: ", t.x.core},
       {" Number of core y cells per tile: ", t.y.core},
       {" Number of core z cells per tile: ", t.NUMZTILE - 4}},
  };
  for (const auto& group : groups) {
    for (const auto& [label, value] : group) count_line(log, label, value);
    for (const auto& [label, value] : group) log.log(fortio::Record().a(label).i(value, 6).str());
    log.both("");
  }
}

std::string tile_folder_name(int i, int j) {
  auto two = [](int n) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
  };
  return "tile" + two(i) + two(j);
}

}  // namespace ostrel::avocet

#include "avocet/tile_layout.h"

#include <algorithm>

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
  int cells;       // MXREF
  int skip_start;  // IXSKIP_START
  int skip_end;    // IXSKIP_END
  int max_tile;    // NXMAX
  bool limits;     // XMINREF < XMAXREF
};

TileAxis plan_axis(const AxisPlan& a, const Setup& s, RunLog& log) {
  const int n = a.cells - a.skip_start - a.skip_end;
  // In 64 bits: the overlap and the tile size are any 32-bit numbers of the setup file.
  const long long width = static_cast<long long>(a.max_tile) - 2LL * s.OVERLAP - (s.REMREG ? 0 : 8);
  if (width <= 0) throw log.stop(kNoTileWidth, kNoTileWidth);
  const int w = static_cast<int>(width);
  TileAxis t;
  t.count = n / w;
  const long long covered = static_cast<long long>(w) * t.count + 2LL * s.OVERLAP;
  if (covered < (a.limits ? n : a.cells)) ++t.count;
  if (t.count <= 0 || n <= 0) throw log.stop(kNoTile, kNoTile);
  if (t.count > 99) throw log.stop(kTooManyTiles, kTooManyTiles);
  t.core = n / t.count;
  if (t.core <= 0) throw log.stop(kNoTile, kNoTile);
  int s_first = a.skip_start + 1;
  for (int i = 1; i <= t.count; ++i) {
    const int e = s_first + t.core - 1;
    int first, start_overlap;
    if (i > 1) {
      start_overlap = s.OVERLAP;
      first = s_first - start_overlap;
    } else if (a.limits) {
      start_overlap = std::min(s.OVERLAP, a.skip_start);
      first = s_first - start_overlap;
    } else {
      start_overlap = s_first - 1;
      first = 1;
    }
    int last, end_overlap;
    if (i < t.count) {
      end_overlap = s.OVERLAP;
      last = e + end_overlap;
    } else if (a.limits) {
      end_overlap = std::min(s.OVERLAP, a.skip_end);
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
  t.bounds.assign(static_cast<std::size_t>(t.count) + 1, 0.0f);
  return t;
}

void count_line(RunLog& log, std::string_view label, int value) {
  const std::string line = fortio::Record().a(label).i(value, 6).str();
  log.console(line);
}

}  // namespace

TileLayout plan_tiles(const Setup& s, const Refinement& r, RunLog& log) {
  TileLayout t;
  t.x = plan_axis({r.MXREF, r.IXSKIP_START, r.IXSKIP_END, s.NXMAX, s.XMINREF < s.XMAXREF}, s, log);
  t.y = plan_axis({r.MYREF, r.IYSKIP_START, r.IYSKIP_END, s.NYMAX, s.YMINREF < s.YMAXREF}, s, log);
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

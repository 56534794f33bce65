#include "gridding/radius_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gridding/block_assembly.h"

namespace ostrel::gridding {

namespace {

struct MaskSize {
  std::int32_t columns, rows;
};

MaskSize read_mask_size(MincState& s) {
  std::int32_t words[2];
  s.mask.read_at(0, words, sizeof words);
  return {words[0], words[1]};
}

// Half width of the window for a window size.
std::int32_t half_window(std::int32_t iwind) {
  std::int32_t h = iwind / 2;
  if (2 * h + 1 > iwind) --h;
  return h;
}

// Reads mask row `row`; returns false when it cannot be read.
bool ROWMSK(MincState& s, std::int32_t n, std::int32_t* codes, std::int32_t row) {
  try {
    ROWDA(s, n, codes, true, row);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

// The window walk shared by the removal and marking passes: for every row r of
// h+1 .. rows-h, `visit(row, counts)` gets the current row and, for columns h+1 ..
// columns-h, the number of data nodes in the window as the rows were read before the
// pass; it returns whether to write the row back. Returns 1 on a failed read.
template <typename Visit>
std::int32_t window_walk(MincState& s, MaskSize size, std::int32_t h, Visit visit) {
  const std::int32_t w = 2 * h + 1;
  const std::size_t columns = static_cast<std::size_t>(size.columns);
  std::vector<std::int32_t> buffer(static_cast<std::size_t>(w) * columns);
  std::vector<std::int64_t> column_sums(columns, 0);
  std::vector<std::int32_t> current(columns), counts(columns, 0);
  const auto slot = [&](std::int32_t row) {
    return buffer.data() + static_cast<std::size_t>((row - 1) % w) * columns;
  };
  const auto add = [&](const std::int32_t* row, int sign) {
    for (std::size_t c = 0; c < columns; ++c) column_sums[c] += sign * row[c];
  };
  for (std::int32_t row = 1; row <= w; ++row) {
    if (!ROWMSK(s, size.columns, slot(row), row)) return 1;
    add(slot(row), 1);
  }
  for (std::int32_t r = h + 1; r <= size.rows - h; ++r) {
    if (!ROWMSK(s, size.columns, current.data(), r)) return 1;
    std::int64_t running = 0;
    for (std::int32_t c = 1; c <= std::min(w, size.columns); ++c) running += column_sums[c - 1];
    for (std::int32_t c = h + 1; c <= size.columns - h; ++c) {
      if (c > h + 1) running += column_sums[c + h - 1] - column_sums[c - h - 2];
      counts[c - 1] = static_cast<std::int32_t>(std::min<std::int64_t>(running, INT32_MAX));
    }
    if (visit(current.data(), counts.data())) ROWDA(s, size.columns, current.data(), false, r);
    if (r == size.rows - h) break;
    const std::int32_t incoming = r + h + 1;
    if (incoming > size.rows) break;
    add(slot(r - h), -1);
    if (!ROWMSK(s, size.columns, slot(incoming), incoming)) return 1;
    add(slot(incoming), 1);
  }
  return 0;
}

// One side of the outline: a list of points along one axis with its extent array.
enum class Side { bottom, right, top, left };

struct OutlinePoint {
  std::int32_t position;  // column for the bottom and top lists, row for the others
  std::int32_t level;     // the other coordinate
};

// Whether `level` lies outward of `own` (or on it, when `or_equal`).
bool outward(Side side, std::int32_t level, std::int32_t own, bool or_equal) {
  if (or_equal && level == own) return true;
  return (side == Side::bottom || side == Side::left) ? level < own : level > own;
}

std::int32_t truncated(float value) { return static_cast<std::int32_t>(value); }

// A data node at `at` along line `line` lowers that line's low extent (left of a row,
// bottom of a column) to one node before it, and its neighbouring lines' too; a node
// near the edge of the scanned area (`snap`) takes the three lines to the edge.
void extend_low(std::vector<std::int32_t>& extent, std::int32_t line, std::int32_t at, bool snap,
                bool line_before, bool line_after) {
  if (at >= extent[line]) return;
  const std::int32_t edge = snap ? 1 : std::max(1, at - 1);
  extent[line] = edge;
  if (line_before) extent[line - 1] = snap ? 1 : std::min(extent[line - 1], edge);
  if (line_after) extent[line + 1] = snap ? 1 : std::min(extent[line + 1], edge);
}

// The same for the high extent (right of a row, top of a column), up to `limit`.
void extend_high(std::vector<std::int32_t>& extent, std::int32_t line, std::int32_t at,
                 std::int32_t limit, bool snap, bool line_before, bool line_after) {
  if (at <= extent[line]) return;
  const std::int32_t edge = snap ? limit : std::min(limit, at + 1);
  extent[line] = edge;
  if (line_before) extent[line - 1] = snap ? limit : std::max(extent[line - 1], edge);
  if (line_after) extent[line + 1] = snap ? limit : std::max(extent[line + 1], edge);
}

// The extents of the data nodes in the scanned area of the mask (rows and columns h ..
// size - h + 1, 1-based): left and right per row, bottom and top per column.
struct Extents {
  Extents(MaskSize size, std::int32_t half)
      : ncol(size.columns),
        nrow(size.rows),
        h(half),
        k_snap(std::max(1, half / 2)),
        first(half),
        last_column(size.columns - half + 1),
        last_row(size.rows - half + 1),
        left(static_cast<std::size_t>(size.rows) + 2, size.columns + 1),
        right(static_cast<std::size_t>(size.rows) + 2, 0),
        bottom(static_cast<std::size_t>(size.columns) + 2, size.rows + 1),
        top(static_cast<std::size_t>(size.columns) + 2, 0) {}

  // Step 4: every extent one node wider.
  void widen_by_one_node() {
    for (std::int32_t r = first; r <= last_row; ++r) {
      --left[r];
      ++right[r];
    }
    for (std::int32_t c = first; c <= last_column; ++c) {
      --bottom[c];
      ++top[c];
    }
  }
  bool outside(std::int32_t c, std::int32_t r) const {
    return r < bottom[c] || r > top[c] || c < left[r] || c > right[r];
  }

  std::int32_t ncol, nrow;  // the mask lattice
  std::int32_t h;           // half window
  std::int32_t k_snap;      // a data node this near the scanned area's edge reaches it
  std::int32_t first, last_column, last_row;           // the scanned area
  std::vector<std::int32_t> left, right, bottom, top;  // an empty extent is inside out
};

// The older build's record of a data node: its own row's and column's extents only, at
// the node itself, snapped to the edge within K of it.
void record_in_own_lines(Extents& e, std::int32_t c, std::int32_t r) {
  const std::int32_t h = e.h, k_snap = e.k_snap;
  if (c < e.left[r]) e.left[r] = c - h < k_snap ? 1 : c;
  if (c > e.right[r]) e.right[r] = e.ncol - h - c + 1 < k_snap ? e.ncol : c;
  if (r < e.bottom[c]) e.bottom[c] = r - h < k_snap ? 1 : r;
  if (r > e.top[c]) e.top[c] = e.nrow - h - r + 1 < k_snap ? e.nrow : r;
}

// Step 1: the extents of the data nodes (code 1), each also widening its neighbouring
// rows and columns (the older build: its own row and column only).
void record_data_extents(MincState& s, Extents& e) {
  std::vector<std::int32_t> row_codes(static_cast<std::size_t>(e.ncol));
  const std::int32_t h = e.h, k_snap = e.k_snap;
  for (std::int32_t r = e.first; r <= e.last_row; ++r) {
    ROWDA(s, e.ncol, row_codes.data(), true, r);
    const bool row_below = r > h, row_above = r < e.last_row;
    for (std::int32_t c = e.first; c <= e.last_column; ++c) {
      if (row_codes[c - 1] != mask_data_node) continue;
      if (s.profile.tight_outline_extents) {
        record_in_own_lines(e, c, r);
        continue;
      }
      const bool column_left = c > h, column_right = c < e.last_column;
      extend_low(e.left, r, c, c - h < k_snap, row_below, row_above);
      extend_high(e.right, r, c, e.ncol, e.ncol - h - c + 1 < k_snap, row_below, row_above);
      extend_low(e.bottom, c, r, r - h < k_snap, column_left, column_right);
      extend_high(e.top, c, r, e.nrow, e.nrow - h - r + 1 < k_snap, column_left, column_right);
    }
  }
}

// Step 5: clears the codes of the nodes outside the extents.
void clear_outside(MincState& s, const Extents& e) {
  std::vector<std::int32_t> row_codes(static_cast<std::size_t>(e.ncol));
  for (std::int32_t r = e.first; r <= e.last_row; ++r) {
    ROWDA(s, e.ncol, row_codes.data(), true, r);
    bool outside_any = false;
    for (std::int32_t c = e.first; c <= e.last_column; ++c)
      if (e.outside(c, r)) {
        row_codes[c - 1] = mask_unsupported;
        outside_any = true;
      }
    if (outside_any) ROWDA(s, e.ncol, row_codes.data(), false, r);
  }
}

// Adds a point and smooths concave notches: points between the new point and an earlier
// one within h take the chord between the two when that lies outward.
void add_outline_point(std::vector<OutlinePoint>& list, OutlinePoint p, Side side, std::int32_t h) {
  list.push_back(p);
  const std::size_t n = list.size() - 1;
  if (list.size() < 3) return;
  for (std::size_t back = 2; back <= n; ++back) {
    const OutlinePoint q = list[n - back];
    if (std::abs(p.position - q.position) > h) break;
    const auto dx = static_cast<float>(p.position - q.position);
    const auto dy = static_cast<float>(p.level - q.level);
    if (std::sqrt(dx * dx + dy * dy) > static_cast<float>(h)) continue;
    for (std::size_t k = n - back + 1; k < n; ++k) {
      const std::int32_t chord =
          truncated(static_cast<float>(q.level) +
                    static_cast<float>(list[k].position - q.position) * dy / dx);
      if (outward(side, chord, list[k].level, true)) list[k].level = chord;
    }
  }
}

// One side's outline list with the extent it is written back into.
struct OutlineSide {
  Side side;
  std::vector<std::int32_t>* extent;
  std::int32_t empty;  // the value of an empty extent
  std::int32_t limit;  // the scanned area's edge on this side
  std::vector<OutlinePoint> points;
};

// Step 2: the four outline lists, round the data from the bottom, each smoothed as it
// grows.
std::array<OutlineSide, 4> outline_sides(Extents& e) {
  std::array<OutlineSide, 4> sides = {OutlineSide{Side::bottom, &e.bottom, e.nrow + 1, e.h, {}},
                                      OutlineSide{Side::right, &e.right, 0, e.last_column, {}},
                                      OutlineSide{Side::top, &e.top, 0, e.last_row, {}},
                                      OutlineSide{Side::left, &e.left, e.ncol + 1, e.h, {}}};
  const std::int32_t h = e.h;
  for (std::int32_t c = e.first; c <= e.last_column; ++c)
    if (e.bottom[c] <= e.top[c])
      add_outline_point(sides[0].points, {c, e.bottom[c]}, Side::bottom, h);
  for (std::int32_t r = e.first; r <= e.last_row; ++r)
    if (e.left[r] <= e.right[r])
      add_outline_point(sides[1].points, {r, e.right[r]}, Side::right, h);
  for (std::int32_t c = e.last_column; c >= e.first; --c)
    if (e.bottom[c] <= e.top[c]) add_outline_point(sides[2].points, {c, e.top[c]}, Side::top, h);
  for (std::int32_t r = e.last_row; r >= e.first; --r)
    if (e.left[r] <= e.right[r]) add_outline_point(sides[3].points, {r, e.left[r]}, Side::left, h);
  return sides;
}

// Step 3: writes one outline back into its extent: between neighbouring points along
// lines that bulge outward by the window's circle, and empty across gaps wider than h.
void write_back_outline(OutlineSide& side, Extents& e) {
  std::vector<std::int32_t>& extent = *side.extent;
  const auto& points = side.points;
  const std::int32_t h = e.h;
  const bool low_side = side.side == Side::bottom || side.side == Side::left;
  const auto take_outward = [&](std::int32_t position, std::int32_t level) {
    if (outward(side.side, level, extent[position], false)) extent[position] = level;
  };
  for (std::size_t n = 0; n + 1 < points.size(); ++n) {
    const OutlinePoint kp = points[n];
    take_outward(kp.position, kp.level);
    const OutlinePoint np = points[n + 1];
    if (std::abs(np.position - kp.position) > h) {
      const std::int32_t step = np.position > kp.position ? 1 : -1;
      for (std::int32_t p = kp.position + step; p != np.position; p += step) extent[p] = side.empty;
      continue;
    }
    for (std::size_t m = n + 1; m < points.size(); ++m) {
      const OutlinePoint ip = points[m];
      const std::int32_t d = std::abs(ip.position - kp.position);
      if (d > h) break;
      const auto bulge =
          static_cast<std::int32_t>(std::sqrt(static_cast<float>(std::max(0, h * h - d * d))));
      std::int32_t y_k, y_i;
      if (low_side) {
        y_k = std::max({side.limit, ip.level - bulge, kp.level});
        y_i = std::max({side.limit, kp.level - bulge, ip.level});
      } else {
        y_k = std::min({side.limit, ip.level + bulge, kp.level});
        y_i = std::min({side.limit, kp.level + bulge, ip.level});
      }
      const std::int32_t step = ip.position > kp.position ? 1 : -1;
      for (std::int32_t p = kp.position;; p += step) {
        const std::int32_t level =
            truncated(static_cast<float>(y_k) + static_cast<float>(p - kp.position) *
                                                    static_cast<float>(y_i - y_k) /
                                                    static_cast<float>(ip.position - kp.position));
        take_outward(p, level);
        if (p == ip.position) break;
      }
    }
  }
  if (!points.empty()) extent[points.back().position] = points.back().level;
}

}  // namespace

std::int32_t RADREM(MincState& s, std::int32_t, std::int32_t ncol, std::int32_t iwind) {
  const MaskSize size = read_mask_size(s);
  if (ncol < size.columns) return minc_error::mask_too_wide;
  const std::int32_t h = half_window(iwind);
  if (h <= 0) return minc_error::half_window_not_positive;
  return window_walk(s, size, h, [&](std::int32_t* row, const std::int32_t* counts) {
    for (std::int32_t c = h + 1; c <= size.columns - h; ++c)
      if (counts[c - 1] <= 1 && row[c - 1] != mask_unsupported) row[c - 1] = mask_unsupported;
    return true;
  });
}

std::int32_t RADMSK(MincState& s, std::int32_t np, std::int32_t, std::int32_t iwind) {
  const MaskSize size = read_mask_size(s);
  const std::int32_t h = half_window(iwind);
  const std::int32_t w = 2 * h + 1;
  const std::int32_t minimum = std::clamp(np, 1, w * w);
  return window_walk(s, size, h, [&](std::int32_t* row, const std::int32_t* counts) {
    bool changed = false;
    for (std::int32_t c = h + 1; c <= size.columns - h; ++c)
      if (row[c - 1] == mask_unsupported && counts[c - 1] >= minimum) {
        row[c - 1] = mask_in_window;
        changed = true;
      }
    return changed;
  });
}

void RADCLP(MincState& s, std::int32_t iwind) {
  Extents e(read_mask_size(s), half_window(iwind));
  record_data_extents(s, e);
  for (OutlineSide& side : outline_sides(e)) write_back_outline(side, e);
  e.widen_by_one_node();
  clear_outside(s, e);
}

void TEMPLAT(MincState& s, std::int32_t istart, std::int32_t jstart, std::int32_t iflag, float dval,
             std::int32_t ncm, std::int32_t nrm, std::int32_t nc, std::int32_t nr) {
  if (istart <= 0 || jstart <= 0 || istart - 1 + nc > ncm || jstart - 1 + nr > nrm) return;
  std::vector<std::int32_t> codes(static_cast<std::size_t>(ncm));
  std::vector<float> values(static_cast<std::size_t>(nc));
  s.grid_rows.seek(0);
  for (std::int32_t j = 1; j <= nr; ++j) {
    ROWDA(s, ncm, codes.data(), true, j + jstart - 1);
    s.grid_rows.read(values.data(), values.size() * 4);
    for (std::int32_t i = 1; i <= nc; ++i)
      if (codes[i + istart - 2] == iflag) values[i - 1] = dval;
    s.clipped.write(values.data(), values.size() * 4);
  }
}

}  // namespace ostrel::gridding

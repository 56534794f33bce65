#include "kestrel/topography/topography_cover.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel::kestrel {
namespace {

// Twice the signed area of the triangle (a, b, c): above 0 when c lies left of a -> b.
template <class V>
double turn(const V& a, const V& b, double cx, double cy) {
  return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

}  // namespace

topography_cover::topography_cover(const std::vector<double>& x, const std::vector<double>& y,
                                   std::size_t first) {
  std::vector<vertex> points;
  for (std::size_t i = first; i < x.size() && i < y.size(); ++i) points.push_back({x[i], y[i]});
  if (points.empty()) return;
  std::sort(points.begin(), points.end(), [](const vertex& a, const vertex& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  // Andrew's monotone chains; a run of one x keeps its lowest point in the lower chain and
  // its highest in the upper, so that each chain is a function of x.
  const auto chain = [&points](bool lower) {
    std::vector<vertex> c;
    for (const vertex& p : points) {
      while (c.size() >= 2) {
        const double t = turn(c[c.size() - 2], c.back(), p.x, p.y);
        if (lower ? t > 0 : t < 0) break;
        c.pop_back();
      }
      c.push_back(p);
    }
    std::vector<vertex> single;
    for (const vertex& v : c) {
      if (!single.empty() && single.back().x == v.x)
        single.back().y = lower ? std::min(single.back().y, v.y) : std::max(single.back().y, v.y);
      else
        single.push_back(v);
    }
    return single;
  };
  lower_ = chain(true);
  upper_ = chain(false);
  const auto [low, high] = std::minmax_element(
      points.begin(), points.end(), [](const vertex& a, const vertex& b) { return a.y < b.y; });
  const double span = std::max(points.back().x - points.front().x, high->y - low->y);
  tolerance_ =
      span > 0 ? 1e-6 * span
               : 1e-9 * std::max({1.0, std::fabs(points.front().x), std::fabs(points.front().y)});
}

topography_cover::topography_cover(grid_cell_cover cells)
    : cells_(std::make_shared<const grid_cell_cover>(std::move(cells))) {}

bool topography_cover::covers(double x, double y) const {
  if (cells_) return cells_->covers(x, y);
  if (lower_.empty()) return true;
  const double west = lower_.front().x, east = lower_.back().x;
  if (!(x >= west - tolerance_ && x <= east + tolerance_)) return false;
  if (east - west <= tolerance_)
    return y >= lower_.front().y - tolerance_ && y <= upper_.back().y + tolerance_;
  // The signed distance from the chain's edge over x, positive to its left.
  const auto left_of = [x, y](const std::vector<vertex>& chain) {
    const auto after = std::upper_bound(chain.begin(), chain.end(), x,
                                        [](double v, const vertex& p) { return v < p.x; });
    const std::size_t b = std::clamp<std::size_t>(static_cast<std::size_t>(after - chain.begin()),
                                                  1, chain.size() - 1);
    const vertex& p = chain[b - 1];
    const vertex& q = chain[b];
    return turn(p, q, x, y) / std::hypot(q.x - p.x, q.y - p.y);
  };
  return left_of(lower_) >= -tolerance_ && left_of(upper_) <= tolerance_;
}

}  // namespace ostrel::kestrel

/*
 * Searches sorted axis nodes with a tolerance that grows with the coordinate. node_at_or_below
 * uses the library's interval search, and the window searches use standard binary searches; each
 * returns a 1-based node index.
 */
#include "kestrel/mesh/node_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gridding/interval_search.h"

namespace ostrel::kestrel {

// Coordinate 5000 gives 5e-6, and 0.3 gives 1e-9.
double node_tolerance(double coordinate) { return 1e-9 * std::max(1.0, std::abs(coordinate)); }

int node_at_or_below(std::span<const double> nodes, double value) {
  if (nodes.empty()) return 1;
  return gridding::INTERV(nodes.data(), static_cast<std::int32_t>(nodes.size()),
                          value + node_tolerance(value))
      .left;
}

int window_start_node(std::span<const double> nodes, double limit) {
  if (nodes.size() < 2) return 1;
  const double bound = limit - node_tolerance(limit);
  // Node L + 1 sits at 0-based position L: the first from position 1 on not below the limit.
  const int L =
      static_cast<int>(std::lower_bound(nodes.begin() + 1, nodes.end(), bound) - nodes.begin());
  // A limit past every node gives the last node less one.
  return std::min(L, static_cast<int>(nodes.size()) - 1);
}

int window_end_node(std::span<const double> nodes, double limit) {
  if (nodes.empty()) return 1;
  const double bound = limit + node_tolerance(limit);
  const int not_above =
      static_cast<int>(std::upper_bound(nodes.begin(), nodes.end(), bound) - nodes.begin());
  // Nodes 0, 10, 20 with limit 10: upper_bound gives 2, so 3.
  return std::clamp(not_above + 1, 1, static_cast<int>(nodes.size()));
}

}  // namespace ostrel::kestrel

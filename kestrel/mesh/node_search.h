// Finding nodes of a mesh axis by coordinate. Nodes are sums of widths, so a node meant
// to lie on a coordinate may miss it by rounding noise; every search here treats a node
// within a billionth of the coordinate's size (at least 1e-9) as lying on it.
#pragma once

#include <span>

namespace ostrel::kestrel {

// Returns how far a node may lie from a coordinate and still count as on it.
double node_tolerance(double coordinate);

// Returns the 1-based index of the last node at or below the value (the interval search
// of the numeric library): 1 below the first node, the last node at or beyond it.
int node_at_or_below(std::span<const double> nodes, double value);

// Returns the smallest 1-based index L whose next node is not below the limit (1 at least).
int window_start_node(std::span<const double> nodes, double limit);

// Returns the 1-based index one past the last node not above the limit, at most the last
// node and at least 1.
int window_end_node(std::span<const double> nodes, double limit);

}  // namespace ostrel::kestrel

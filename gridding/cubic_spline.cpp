#include "gridding/cubic_spline.h"

#include <cstddef>
#include <string>

#include "gridding/interval_search.h"

namespace ostrel::gridding {

namespace {

constexpr std::size_t table_stride = 4;  // coefficients per knot

// Coefficient k (1..4) of knot i (1..N), as the algorithm numbers them.
class Table {
 public:
  explicit Table(std::span<double> values) : values_(values) {}
  double& operator()(std::int32_t k, std::int32_t i) const {
    return values_[static_cast<std::size_t>(i - 1) * table_stride +
                   static_cast<std::size_t>(k - 1)];
  }

 private:
  std::span<double> values_;
};

std::int32_t knot_count(std::span<const double> knots, std::span<const double> table,
                        std::int32_t least) {
  if (knots.size() < static_cast<std::size_t>(least))
    throw Failure("a cubic spline needs at least " + std::to_string(least) + " knots");
  if (table.size() < table_stride * knots.size())
    throw Failure("the coefficient table holds fewer than 4 values per knot");
  return static_cast<std::int32_t>(knots.size());
}

// The interval of x among the first N-1 knots, so that the last interval's polynomial
// also serves beyond the last knot.
std::int32_t interval_of(std::span<const double> knots, double x, IntervalMemory& memory) {
  return INTERV(knots.data(), static_cast<std::int32_t>(knots.size()) - 1, x, memory).left;
}

}  // namespace

void CUBSPL(std::span<const double> knots, std::span<double> table, std::int32_t kbeg,
            std::int32_t kend) {
  const std::int32_t n = knot_count(knots, table, 2);
  for (std::size_t m = 1; m < knots.size(); ++m)
    if (!(knots[m] > knots[m - 1])) throw Failure("the knots of a cubic spline must increase");
  const Table c(table);
  const auto xk = [&](std::int32_t i) { return knots[static_cast<std::size_t>(i - 1)]; };

  // Interval lengths and divided differences.
  for (std::int32_t m = 2; m <= n; ++m) {
    c(3, m) = xk(m) - xk(m - 1);
    c(4, m) = (c(1, m) - c(1, m - 1)) / c(3, m);
  }

  // First row of the slope system.
  if (kbeg == 1) {
    c(4, 1) = 1.0;
    c(3, 1) = 0.0;
  } else if (kbeg >= 2) {
    c(4, 1) = 2.0;
    c(3, 1) = 1.0;
    c(2, 1) = 3.0 * c(4, 2) - c(3, 2) / 2.0 * c(2, 1);
  } else if (n > 2) {
    c(4, 1) = c(3, 3);
    c(3, 1) = c(3, 2) + c(3, 3);
    c(2, 1) =
        ((c(3, 2) + 2.0 * c(3, 1)) * c(4, 2) * c(3, 3) + c(3, 2) * c(3, 2) * c(4, 3)) / c(3, 1);
  } else {
    c(4, 1) = 1.0;
    c(3, 1) = 1.0;
    c(2, 1) = 2.0 * c(4, 2);
  }

  // Forward elimination of the interior rows.
  for (std::int32_t m = 2; m <= n - 1; ++m) {
    const double g = -c(3, m + 1) / c(4, m - 1);
    c(2, m) = g * c(2, m - 1) + 3.0 * (c(3, m) * c(4, m + 1) + c(3, m + 1) * c(4, m));
    c(4, m) = g * c(3, m - 1) + 2.0 * (c(3, m) + c(3, m + 1));
  }

  // Last row.
  bool eliminate_last = true;
  double g = 0.0;
  if (kend == 1) {
    eliminate_last = false;
  } else if (kend >= 2) {
    c(2, n) = 3.0 * c(4, n) + c(3, n) / 2.0 * c(2, n);
    c(4, n) = 2.0;
    g = -1.0 / c(4, n - 1);
  } else if ((n == 3 && kbeg == 0) || (n == 2 && kbeg > 0)) {
    // A parabola through the last three points (or two points and the given end).
    c(2, n) = 2.0 * c(4, n);
    c(4, n) = 1.0;
    g = -1.0 / c(4, n - 1);
  } else if (n == 2) {
    c(2, n) = c(4, n);  // not-a-knot at both ends of one interval: the straight line
    eliminate_last = false;
  } else {
    g = c(3, n - 1) + c(3, n);
    c(2, n) = ((c(3, n) + 2.0 * g) * c(4, n) * c(3, n - 1) +
               c(3, n) * c(3, n) * (c(1, n - 1) - c(1, n - 2)) / c(3, n - 1)) /
              g;
    g = -g / c(4, n - 1);
    c(4, n) = c(3, n - 1);
  }
  if (eliminate_last) {
    c(4, n) = g * c(3, n - 1) + c(4, n);
    c(2, n) = (g * c(2, n - 1) + c(2, n)) / c(4, n);
  }

  // Back substitution gives the slopes.
  for (std::int32_t j = n - 1; j >= 1; --j) c(2, j) = (c(2, j) - c(3, j) * c(2, j + 1)) / c(4, j);

  // Second and third derivatives of each interval.
  for (std::int32_t i = 2; i <= n; ++i) {
    const double h = c(3, i);
    const double d1 = (c(1, i) - c(1, i - 1)) / h;
    const double d3 = c(2, i - 1) + c(2, i) - 2.0 * d1;
    c(3, i - 1) = 2.0 * (d1 - c(2, i - 1) - d3) / h;
    c(4, i - 1) = (d3 / h) * (6.0 / h);
  }
}

double CUBVAL(std::span<const double> knots, std::span<const double> table, double x,
              IntervalMemory& memory) {
  const std::int32_t n = knot_count(knots, table, 1);
  if (x <= knots.front()) return table[0];
  if (x >= knots.back()) return table[table_stride * static_cast<std::size_t>(n - 1)];
  const std::int32_t i = interval_of(knots, x, memory);
  const double* c = &table[table_stride * static_cast<std::size_t>(i - 1)];
  const double h = x - knots[static_cast<std::size_t>(i - 1)];
  return c[0] + h * (c[1] + h * (c[2] + h * c[3] / 3.0) / 2.0);
}

}  // namespace ostrel::gridding

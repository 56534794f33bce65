// The IGRF coefficient table in its published text layout: comment lines ("#"), a line
// naming the columns, a line with the epochs ("g/h n m 1900.0 ... 2025.0 2025-30"), then
// one line a coefficient: "g" or "h", degree, order, one value an epoch and the secular
// variation after the last epoch. Numbers are read locale-free.
#pragma once

#include <filesystem>
#include <vector>

#include "failure/failure.h"

namespace ostrel::numlib {

inline constexpr int igrf_max_degree = 13;

struct IgrfTable {
  std::vector<double> epochs;  // ascending decimal years
  // Coefficients by epoch: g and h at [(n)(n+1)/2 + m], n 1..13, m 0..n (index 0 unused).
  std::vector<std::vector<double>> g, h;
  std::vector<double> g_rate, h_rate;  // nT a year after the last epoch
  double last_year() const { return epochs.empty() ? 0.0 : epochs.back() + 5.0; }
};

inline constexpr int igrf_coefficient_index(int n, int m) { return n * (n + 1) / 2 + m; }
inline constexpr int igrf_coefficient_count = igrf_coefficient_index(igrf_max_degree + 1, 0);

// Reads the table; the failure names the file, and the line where the table is malformed.
Result<IgrfTable> read_igrf_table(const std::filesystem::path& path);

// The shipped table: share/ostrel/igrf14coeffs.txt beside the running program's bin
// folder, or in the program's own folder. Read once; empty when found nowhere.
const IgrfTable* shipped_igrf_table();

}  // namespace ostrel::numlib

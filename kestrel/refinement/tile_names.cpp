/*
 * Gives the fixed file names a tile folder uses. Two switches choose each name: whether the method
 * is Corvex, and whether uses_magnetic_names holds. tile_matrix_names also collects each data
 * type's sensitivity files from the checked values, so a tile's sensitivity step can list every
 * matrix it writes.
 */
#include "kestrel/refinement/tile_names.h"

#include <algorithm>

#include "common/text_helpers.h"
#include "kestrel/definition/inversion_method_files.h"

namespace ostrel::kestrel {
namespace {

bool corvex(const inversion_definition& d) {
  return d.inversion_method == inversion_method::corvex;
}

}  // namespace

std::string tile_name(const tiling_state& tiling, int ix, int jy) {
  return "tile" + tile_numbers(tiling, ix, jy);
}

std::string tile_rock_reference_name(const inversion_definition& d) {
  const bool magnetic = uses_magnetic_names(d);
  if (corvex(d)) return magnetic ? "corvex_ref.sus" : "corvex_ref.den";
  return magnetic ? "mag3d_ref.sus" : "grav3d_ref.den";
}

std::string tile_rock_bounds_name(const inversion_definition& d) {
  const bool magnetic = uses_magnetic_names(d);
  if (corvex(d)) return magnetic ? "mag3d_bounds.sus" : "mag3d_bounds.den";
  return magnetic ? "mag3d_bounds.sus" : "grav3d_bounds.den";
}

std::string tile_result_name(const inversion_definition& d) {
  const bool magnetic = uses_magnetic_names(d);
  if (corvex(d)) return magnetic ? "corvex.sus" : "corvex.den";
  return magnetic ? "maginv3d.sus" : "gzinv3d.den";
}

std::string tile_reference_name(const inversion_definition& d) {
  const bool magnetic = uses_magnetic_names(d);
  if (corvex(d)) return magnetic ? "corvex_tile.sus" : "corvex_tile.den";
  return magnetic ? "maginv3d.mod" : "gzinv3d.mod";
}

std::string tile_restart_name(const inversion_definition& d) {
  const bool magnetic = uses_magnetic_names(d);
  if (corvex(d)) return magnetic ? "corvex.kap" : "corvex.rho";
  return magnetic ? "maginv3d.kap" : "gzinv3d.rho";
}

std::vector<std::string> tile_matrix_names(const inversion_definition& d,
                                           const checked_values& checked) {
  // Methods other than Corvex write a single matrix.
  if (!corvex(d)) return {uses_magnetic_names(d) ? "maginv3d.mtx" : "gzinv3d.mtx"};
  std::vector<std::string> names{"corvex.mtx"};
  // The three components share one entry, their names joined by "|".
  const int types =
      std::min(checked.data_type_count, static_cast<int>(checked.sensitivity_files.size()));
  // Empty pieces and names already listed are skipped, so entries "a.mtx|b.mtx" and "b.mtx" give
  // corvex.mtx, a.mtx, b.mtx in first-seen order.
  for (int i = 0; i < types; ++i)
    for (const std::string_view name : split_text(checked.sensitivity_files[i], '|'))
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
  return names;
}

}  // namespace ostrel::kestrel

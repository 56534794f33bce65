#include "kestrel/refinement/tile_names.h"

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

std::string tile_reference_name(const inversion_definition& d) {
  const bool magnetic = uses_magnetic_names(d);
  if (corvex(d)) return magnetic ? "corvex_tile.sus" : "corvex_tile.den";
  return magnetic ? "maginv3d.mod" : "gzinv3d.mod";
}

}  // namespace ostrel::kestrel

/*
 * Derives from a definition's method and observed-data codes the names its files take, and checks
 * the Corvex data types in use. The choice between magnetic and gravity names rests on the first
 * data type code alone. corvex_data_type_of maps each code to a short name and a sensitivity
 * matrix, and data_type_listed_twice compares types by that name. horizontal_components_of finds
 * where Tx and Ty sit, and lone_horizontal_component tests that pair against the point transform.
 * The checks take the count of types in use from the caller rather than from the definition.
 */
#include "kestrel/definition/inversion_method_files.h"

#include <algorithm>

namespace ostrel::kestrel {

bool is_magnetic_corvex_data(const inversion_definition& d) {
  const int32_t first = d.obs_data_types[0];
  // Any code above 19 counts as magnetic, unknown ones included; for example, types {2, 20, ...}
  // start with 2 and take the gravity names.
  return first == observation_data_type::magnetic ||
         first == observation_data_type::three_components || first > 19;
}

bool uses_magnetic_names(const inversion_definition& d) {
  // For the other methods the data types play no part, and a code with no row gives false, so
  // gravity names.
  if (d.inversion_method == inversion_method::corvex) return is_magnetic_corvex_data(d);
  return is_ubc_magnetic(d.inversion_method);
}

std::string_view observation_file_name(const inversion_definition& d) {
  return uses_magnetic_names(d) ? "mag.obs" : "grav.obs";
}

corvex_data_type corvex_data_type_of(int32_t code) {
  // The magnetic and the plain gravity type share one matrix name, spelt the same
  // everywhere it is written, since file names are case-sensitive here.
  switch (code) {
    case 1:
      return {"mag", "corvex.mtx"};
    case 2:
      return {"Gzz", "Corvex_Gzz.mtx"};
    case 3:
      return {"VKa", "Corvex_VKa.mtx"};
    case 4:
      return {"VKc", "Corvex_VKc.mtx"};
    case 5:
      return {"Gne", "Corvex_Gne.mtx"};
    case 6:
      return {"Guv", "Corvex_Guv.mtx"};
    case 10:
      return {"Gxx", "Corvex_Gxx.mtx"};
    case 11:
      return {"Gyy", "Corvex_Gyy.mtx"};
    case 12:
      return {"Gzz", "Corvex_Gzz.mtx"};
    case 13:
      return {"Gxy", "Corvex_Gxy.mtx"};
    case 14:
      return {"Gxz", "Corvex_Gxz.mtx"};
    case 15:
      return {"Gyz", "Corvex_Gyz.mtx"};
    case 20:
      return {"Tx", "Corvex_Tx.mtx"};
    case 21:
      return {"Ty", "Corvex_Ty.mtx"};
    case 22:
      return {"Tz", "Corvex_Tz.mtx"};
    // The three-component type lists three matrix files joined by '|'.
    case 100:
      return {"VMI", "Corvex_Tx.mtx|Corvex_Ty.mtx|Corvex_Tz.mtx"};
    // Reached by 0, by -1 and by any code not listed above.
    default:
      return {"Gz", "corvex.mtx"};
  }
}

int leading_type_count(const std::array<int32_t, 6>& codes) {
  int count = 0;
  while (count < 6 && codes[count] >= 0) ++count;
  return count;
}

horizontal_component_places horizontal_components_of(const inversion_definition& d,
                                                     int data_type_count) {
  horizontal_component_places places;
  // Other methods keep both places at -1.
  if (d.inversion_method != inversion_method::corvex) return places;
  // Scans backward over at most the first three slots, so the last assignment is the lowest index,
  // which is the first occurrence; {20, 21, 20} gives tx 0 and ty 1. A count of 0 or less leaves
  // both places at -1.
  for (int k = std::min(data_type_count, 3) - 1; k >= 0; --k) {
    if (d.obs_data_types[static_cast<std::size_t>(k)] == observation_data_type::tx) places.tx = k;
    if (d.obs_data_types[static_cast<std::size_t>(k)] == observation_data_type::ty) places.ty = k;
  }
  return places;
}

std::string data_type_listed_twice(const inversion_definition& d, int data_type_count) {
  // By the name, so that two codes of one type (2 and 12, both Gzz) count as one: both would
  // write the one sensitivity matrix of that name.
  const int count = std::min(data_type_count, static_cast<int>(d.obs_data_types.size()));
  // Each type is compared with every earlier one, and the first clash in slot order is reported;
  // for {2, 5, 12}, slot 2 matches slot 0 as "Gzz". Codes 0 and 7 both map to "Gz", so they also
  // clash.
  for (int k = 1; k < count; ++k) {
    const std::string_view name = corvex_data_type_of(d.obs_data_types[k]).short_name;
    for (int j = 0; j < k; ++j)
      if (corvex_data_type_of(d.obs_data_types[j]).short_name == name)
        return "The " + std::string(name) +
               " data type is listed twice: each data type is listed once, with its own column "
               "of readings and its own sensitivity matrix";
  }
  return {};
}

std::string lone_horizontal_component(const inversion_definition& d, int data_type_count) {
  const horizontal_component_places places = horizontal_components_of(d, data_type_count);
  // The message appears only when directions turn and exactly one of Tx and Ty is present. When
  // both are absent or both present, the result is empty.
  if (!turns_directions(d.point_transform) || (places.tx < 0) == (places.ty < 0)) return {};
  const std::string_view given = places.tx >= 0 ? "Tx" : "Ty";
  const std::string_view partner = places.tx >= 0 ? "Ty" : "Tx";
  return "The " + std::string(given) + " data type needs the " + std::string(partner) +
         " data type when the coordinate transform turns the mesh: a horizontal component is "
         "turned into the mesh's axes only with its partner";
}

}  // namespace ostrel::kestrel

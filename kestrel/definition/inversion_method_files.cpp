#include "kestrel/definition/inversion_method_files.h"

namespace ostrel::kestrel {

bool is_magnetic_corvex_data(const inversion_definition& d) {
  const int32_t first = d.obs_data_types[0];
  return first == observation_data_type::magnetic ||
         first == observation_data_type::three_components || first > 19;
}

bool uses_magnetic_names(const inversion_definition& d) {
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
    case 100:
      return {"VMI", "Corvex_Tx.mtx|Corvex_Ty.mtx|Corvex_Tz.mtx"};
    default:
      return {"Gz", "corvex.mtx"};
  }
}

int leading_type_count(const std::array<int32_t, 6>& codes) {
  int count = 0;
  while (count < 6 && codes[count] >= 0) ++count;
  return count;
}

}  // namespace ostrel::kestrel

/*
 * Reports the version constants through the three reference outputs.
 */
#include "numlib/library_version.h"

namespace ostrel::numlib {

void ZARN_DLL_VERSION(std::int32_t& first, std::int32_t& second, std::int32_t& third) {
  first = library_version_first;
  second = library_version_second;
  third = library_version_third;
}

}  // namespace ostrel::numlib

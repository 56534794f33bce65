#include "gridding/gridding_profile.h"

namespace ostrel::gridding {

const GriddingProfile& standard_profile() {
  static const GriddingProfile profile{};
  return profile;
}

}  // namespace ostrel::gridding

// The layout of overlapping blocks that covers the padded lattice, each block small
// enough for the work area: neighbouring blocks share `lap` columns or rows, and the
// shape is chosen among candidate section and tier counts by the profile's rule.
#pragma once

#include <cstdint>
#include <optional>

#include "gridding/gridding_profile.h"

namespace ostrel::gridding {

struct BlockLayout {
  std::int32_t nc = 0;     // columns of one block
  std::int32_t nr = 0;     // rows of one block
  std::int32_t nsec = 0;   // blocks per tier
  std::int32_t ntier = 0;  // tiers
};

// Returns the block layout for an `mc` x `mr` padded lattice, or nothing when no
// candidate fits `nwrk` words of work area and `nsave` words of strip store.
std::optional<BlockLayout> PRTISH(std::int32_t nwrk, std::int32_t nsave, std::int32_t mc,
                                  std::int32_t mr, std::int32_t lap,
                                  const GriddingProfile& profile);

}  // namespace ostrel::gridding

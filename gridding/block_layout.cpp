/*
 * Chooses how PRTISH splits the lattice into blocks. It takes an eighth of the work area as the
 * node budget of one block and derives a target width from it. It turns that width into a first
 * block count per direction and lists `n` counts upward from there, each with the block size it
 * implies. Each width and height pair that fits both stores is scored by the profile's rule, and
 * the winning pair gives the sizes and counts.
 */
#include "gridding/block_layout.h"

#include <cmath>
#include <vector>

namespace ostrel::gridding {

namespace {

// Block sizes for `count` candidate numbers of blocks along one direction.
std::vector<std::int32_t> candidate_sizes(std::int32_t nodes, std::int32_t first_count,
                                          std::int32_t lap, std::int32_t count) {
  // Size i is lap plus the ceiling of (nodes - lap) over the count; adding 0.9999 before
  // truncating rounds up. For nodes 100, lap 4 and first_count 3: i=0 gives 4 + int(32.9999) = 36,
  // and i=1 gives 4 + int(24.9999) = 28.
  std::vector<std::int32_t> sizes(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    sizes[i] =
        lap + static_cast<std::int32_t>(
                  static_cast<float>(nodes - lap) / static_cast<float>(first_count + i) + 0.9999f);
  return sizes;
}

// Rounds nodes/width to the nearest whole number and subtracts one, with a floor of 1. For 100
// nodes and width 30: int(3.33 + 0.5) - 1 = 2.
std::int32_t first_count(std::int32_t nodes, float width) {
  const auto count = static_cast<std::int32_t>(static_cast<float>(nodes) / width + 0.5f) - 1;
  return count < 1 ? 1 : count;
}

}  // namespace

std::optional<BlockLayout> PRTISH(std::int32_t nwrk, std::int32_t nsave, std::int32_t mc,
                                  std::int32_t mr, std::int32_t lap,
                                  const GriddingProfile& profile) {
  // `fits` compares a block's node count against this budget.
  const std::int32_t nmax = nwrk / 8;
  // Truncated square root less the overlap. For nmax 1000 and lap 4: int(31.62 - 4) = 27.
  const auto width =
      static_cast<float>(static_cast<std::int32_t>(std::sqrt(static_cast<float>(nmax)) - lap));
  // The overlap leaves no room for a block of any width.
  if (width <= 0.0f) return std::nullopt;
  const std::int32_t nsec1 = first_count(mc, width);
  const std::int32_t ntier1 = first_count(mr, width);
  const std::int32_t n = profile.layout_candidates;
  const std::vector<std::int32_t> widths = candidate_sizes(mc, nsec1, lap, n);
  const std::vector<std::int32_t> heights = candidate_sizes(mr, ntier1, lap, n);

  // Three strips of the block's width and of its height must fit the strip store. The block's
  // area, taken in 64 bits, must fit the node budget.
  const auto fits = [&](std::int32_t i, std::int32_t j) {
    return 3 * widths[i] <= nsave && 3 * heights[j] <= nsave &&
           std::int64_t{widths[i]} * heights[j] <= nmax;
  };
  const auto ratio = [&](std::int32_t i, std::int32_t j) {
    return static_cast<float>(widths[i]) / static_cast<float>(heights[j]);
  };
  const auto blocks = [&](std::int32_t i, std::int32_t j) {
    return std::int64_t{nsec1 + i} * (ntier1 + j);
  };

  std::int32_t chosen_i = -1, chosen_j = -1;
  // Strict comparisons in both passes mean the first pair found wins a tie.
  if (profile.layout_rule == LayoutRule::squarest_then_fewest) {
    // Nearest to square first ...
    float best_ratio = 10000.0f;
    std::int64_t chosen_blocks = 0;
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < n; ++j) {
        if (!fits(i, j)) continue;
        const float r = ratio(i, j);
        if (std::fabs(r - 1.0f) < std::fabs(best_ratio - 1.0f)) {
          best_ratio = r;
          chosen_i = i;
          chosen_j = j;
          chosen_blocks = blocks(i, j);
        }
      }
    // ... then fewer blocks, as long as the shape stays within 0.3 .. 3.
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < n; ++j) {
        // The second pass keeps replacing with strictly fewer blocks, so it ends on the fewest
        // blocks whose shape lies within 0.3 .. 3. When it finds none, the squarest pair stands.
        if (!fits(i, j) || chosen_i < 0) continue;
        const float r = ratio(i, j);
        if (blocks(i, j) < chosen_blocks && r > 0.3f && r < 3.0f) {
          chosen_i = i;
          chosen_j = j;
          chosen_blocks = blocks(i, j);
        }
      }
  } else {
    // This rule allows only shapes within 0.4 .. 2.5 and takes the fewest blocks, so squareness
    // counts only as a bound.
    std::int64_t fewest = 10000000;
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < n; ++j) {
        const float r = ratio(i, j);
        if (r > 2.5f || r < 0.4f || !fits(i, j)) continue;
        if (blocks(i, j) < fewest) {
          fewest = blocks(i, j);
          chosen_i = i;
          chosen_j = j;
        }
      }
  }
  // No pair fitted, or under the second rule none fitted within the ratio bounds.
  if (chosen_i < 0) return std::nullopt;
  return BlockLayout{widths[chosen_i], heights[chosen_j], nsec1 + chosen_i, ntier1 + chosen_j};
}

}  // namespace ostrel::gridding

// The build-specific values of the minimum-curvature gridding library in one record.
// The capacities shape the result (the block layout is chosen to fit them, and the
// regional grid's spacing grows until it fits), so they are part of the algorithm,
// not mere storage limits. The refinement program carries an older build of the
// library, with smaller capacities and fixed solver settings; it is a second profile
// of the same code.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::gridding {

struct GeorotRequest;
struct GridRange;

// How the block shape is chosen among the candidates that fit the capacities.
enum class LayoutRule {
  squarest_then_fewest,  // nearest to square, then fewer blocks with a ratio in 0.3..3
  fewest_blocks,         // the first candidate with the fewest blocks, ratio in 0.4..2.5
};

struct GriddingProfile {
  // Capacities, in 4-byte words or nodes.
  std::int32_t work_words = 384000;      // the work area: 8 words per block node
  std::int32_t block_nodes = 48000;      // nodes of one block (work_words / 8)
  std::int32_t strip_words = 3600;       // saved strips: 3 rows or columns of a block
  std::int32_t max_blocks = 3600;        // sections x tiers
  std::int32_t max_record_points = 900;  // points in one point-chain record
  std::int32_t regional_nodes = 48000;   // nodes of the coarse regional grid
  std::int32_t layout_candidates = 32;   // section and tier counts tried per direction
  LayoutRule layout_rule = LayoutRule::squarest_then_fewest;

  // Solver settings.
  std::int32_t default_iterations = 512;  // per block, unless the caller asks for more
  bool caller_sets_iterations = true;     // an entry IERR of 32 or more is the limit
  float tolerance = 1.0e-4f;              // change per sweep that counts as converged
  bool stop_when_diverging = true;        // stop on growth or stagnation of the change
  bool narrow_grid_overlap = true;        // overlap 5 for grids 10 nodes wide or less
  bool signed_log_scale = true;           // scale 3 = signed logarithm
  bool wide_radius_disables_mask = true;  // a radius wider than the grid blanks nothing
  float half_window_rounding = 1.5f;      // half window = int(radius + this)
  std::int32_t min_clip_half_window = 2;  // clipping runs from this half window up

  // Grid resampling pauses this long after each output row.
  std::int32_t resample_row_pause_ms = 10;

  // Each build's own version of a routine; null selects the current one.
  // Number text of minc.log (but the " y cell size " line, which is always fixed-point).
  std::string (*number_text)(float value, int width, int decimals) = nullptr;
  // Resampling of a rotated frame onto the requested lattice.
  GridRange (*resample)(const GeorotRequest& request) = nullptr;
  // The outline clipping records a data node in its own row and column only.
  bool tight_outline_extents = false;
  // A tier with more output rows than a block has ends the run (-1012).
  bool check_tier_rows = false;
};

// Returns the profile of the library that the data-error program links.
const GriddingProfile& standard_profile();

// Returns the profile of the refinement program's older build: smaller capacities, the
// fewest blocks, 120 sweeps per block without a tolerance or a divergence stop, and its
// own number text, resampler and outline clipping.
const GriddingProfile& older_profile();

}  // namespace ostrel::gridding

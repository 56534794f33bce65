/*
 * Builds each profile once, on its first call, as a function-local static, and hands out a
 * reference that stays valid for the rest of the process. The standard profile takes every
 * member's default from the header. The older one overwrites every member in make_older_profile,
 * including the number text and resampling routines.
 */
#include "gridding/gridding_profile.h"

#include "gridding/older_grid_rotation.h"
#include "gridding/older_number_text.h"

namespace ostrel::gridding {

namespace {

GriddingProfile make_older_profile() {
  GriddingProfile p;
  // block_nodes keeps the header's ratio of 8 work words per block node: 256000 / 8 = 32000, just
  // as 384000 / 8 = 48000.
  p.work_words = 256000;
  p.block_nodes = 32000;
  p.strip_words = 900;
  p.max_blocks = 900;
  p.max_record_points = 450;
  p.regional_nodes = 32000;
  p.layout_candidates = 16;
  p.layout_rule = LayoutRule::fewest_blocks;
  p.default_iterations = 120;
  p.caller_sets_iterations = false;
  p.tolerance = 0.0f;
  p.stop_when_diverging = false;
  p.narrow_grid_overlap = false;
  p.signed_log_scale = false;
  p.wide_radius_disables_mask = false;
  p.half_window_rounding = 0.5f;
  p.min_clip_half_window = 1;
  p.resample_row_pause_ms = 0;
  p.number_text = &older::REAL2CHAR;
  p.resample = &older::GEOROT;
  p.tight_outline_extents = true;
  p.check_tier_rows = true;
  return p;
}

}  // namespace

const GriddingProfile& standard_profile() {
  static const GriddingProfile profile{};
  return profile;
}

const GriddingProfile& older_profile() {
  static const GriddingProfile profile = make_older_profile();
  return profile;
}

}  // namespace ostrel::gridding

/*
 * Builds the messages of MincFailure. A gridding error code becomes "gridding failed with error
 * code N: reason", with the reason looked up from the minc_error codes. A file failure carries the
 * caller's reason and file under the code file_failure.
 */
#include "gridding/minc_failure.h"

namespace ostrel::gridding {
namespace {

// Gives one sentence per code. Pairs of codes with the same meaning fall through to a shared
// reason. Any code not listed, file_failure included, gets the general reason.
std::string reason_of(std::int32_t code) {
  using namespace minc_error;
  switch (code) {
    case too_many_blocks:
      return "the lattice needs more blocks than the gridding can hold";
    case lattice_too_narrow:
      return "the lattice is too narrow or has no nodes";
    case bad_point_file:
      return "the point file's name or record is unusable, or its data have no extent";
    case no_block_shape:
      return "no block shape fits the work area";
    case no_point_on_lattice:
      return "no point falls on the lattice";
    case chain_record_number:
      return "a chain record number is out of range";
    case chain_record_count:
      return "a chain record holds too many points";
    case block_left_of_regional:
    case block_below_regional:
      return "a block lies outside the regional grid";
    case window_too_large:
      return "a block's window is too large";
    case block_before_window:
    case block_beyond_window:
      return "a block lies outside its window";
    case block_without_values:
      return "a block holds no value";
    case insert_outside:
      return "a block does not fit its window";
    case tier_too_high:
      return "a tier gives more rows than a block has";
    case mask_too_wide:
      return "the mask file is wider than the mask lattice";
    case half_window_not_positive:
      return "the half window of the search radius is not positive";
    default:
      return "the gridding failed";
  }
}

}  // namespace

// For example, code -1002 yields "gridding failed with error code -1002: no point falls on the
// lattice".
MincFailure::MincFailure(std::int32_t code)
    : FailureKind("gridding failed with error code " + std::to_string(code) + ": " +
                  reason_of(code)),
      code_(code) {}

// The code is fixed to file_failure, so file_failed() returns true; FailureKind forms the text
// from the reason and the file.
MincFailure::MincFailure(const std::string& reason, const std::filesystem::path& file)
    : FailureKind(reason, file), code_(minc_error::file_failure) {}

}  // namespace ostrel::gridding

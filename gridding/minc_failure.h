// How a minimum-curvature gridding run fails: one of MINC's error codes, and the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "failure/failure.h"

namespace ostrel::gridding {

// Error codes of MINC.
namespace minc_error {
constexpr std::int32_t too_many_blocks = -2;
constexpr std::int32_t lattice_too_narrow = -999;
constexpr std::int32_t bad_point_file = -1000;
constexpr std::int32_t no_block_shape = -1001;
constexpr std::int32_t no_point_on_lattice = -1002;
constexpr std::int32_t chain_record_number = -1003;
constexpr std::int32_t chain_record_count = -1004;
constexpr std::int32_t block_left_of_regional = -1005;
constexpr std::int32_t block_below_regional = -1006;
constexpr std::int32_t window_too_large = -1007;
constexpr std::int32_t block_before_window = -1008;
constexpr std::int32_t block_beyond_window = -1009;
constexpr std::int32_t block_without_values = -1010;
constexpr std::int32_t insert_outside = -1011;
constexpr std::int32_t tier_too_high = -1012;  // a tier gives more rows than a block has
constexpr std::int32_t mask_too_wide = -1013;
constexpr std::int32_t half_window_not_positive = -1014;
constexpr std::int32_t file_failure = -1015;  // a file could not be created, read or written
}  // namespace minc_error

// A gridding run that ends without a grid. Its own type because the callers report its
// code (the exported MINC as IERR, the programs in their messages) and treat a file that
// failed apart from a lattice that cannot be gridded.
class MincFailure : public FailureKind<MincFailure> {
 public:
  // A failure of the gridding itself; the text says what the code means.
  explicit MincFailure(std::int32_t code);
  // A file call that failed (code file_failure): the file and the system's reason, e.g.
  // "cannot write 'observed.grd': No space left on device".
  MincFailure(const std::string& reason, const std::filesystem::path& file);

  // Returns the error code, negative.
  std::int32_t code() const { return code_; }
  // Returns true when a file could not be created, read or written.
  bool file_failed() const { return code_ == minc_error::file_failure; }

 private:
  std::int32_t code_;
};

}  // namespace ostrel::gridding

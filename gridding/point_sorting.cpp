#include "gridding/point_sorting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ostrel::gridding {

namespace {

// Streams the point records from the start of the file; stops at the first record
// that is not complete.
class PointReader {
 public:
  PointReader(ByteFile& file, std::int32_t values)
      : file_(file), record_words_(2 + static_cast<std::size_t>(values)) {
    file_.seek(0);
    buffer_.resize(record_words_ * records_per_read);
  }

  // Returns the next record (x, y, values), or nullptr at the end.
  const float* next() {
    if (position_ == filled_) {
      const std::size_t bytes = file_.read_some(buffer_.data(), buffer_.size() * 4);
      filled_ = bytes / (record_words_ * 4);
      position_ = 0;
      if (filled_ == 0) return nullptr;  // a partial record at the end is not a point
    }
    return buffer_.data() + record_words_ * position_++;
  }

 private:
  static constexpr std::size_t records_per_read = 4096;
  ByteFile& file_;
  std::size_t record_words_;
  std::vector<float> buffer_;
  std::size_t filled_ = 0, position_ = 0;
};

// Applies the reading rule to a record: rotation and scaling to cell units, the
// gridded value, and the skipping of null and non-finite values.
bool usable_point(const MincState& s, const float* record, float& x, float& y, float& value) {
  x = record[0];
  y = record[1];
  if (s.rotang != 0.0f) {
    const float xr = (x - s.xorig) * s.crot - (y - s.yorig) * s.srot;
    const float yr = (x - s.xorig) * s.srot + (y - s.yorig) * s.crot;
    x = xr;
    y = yr;
  }
  x = x / s.xscale;
  y = y / s.yscale;
  value = record[1 + s.izchan];
  if (value == s.dval) return false;
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(value);
}

// Per-block point buffers while sorting: each block fills one chain record at a time.
struct ChainBuilder {
  MincState& s;
  std::int32_t blocks;
  std::vector<float> buffers;        // npb3 words per block
  std::vector<std::int32_t> record;  // the record the block's buffer goes to
  std::vector<std::int32_t> fill;    // words used in the block's buffer
  std::int32_t next;                 // next free record

  ChainBuilder(MincState& state, std::int32_t block_count)
      : s(state),
        blocks(block_count),
        buffers(static_cast<std::size_t>(block_count) * state.npb3, state.dval),
        record(static_cast<std::size_t>(block_count)),
        fill(static_cast<std::size_t>(block_count), 0),
        next(block_count + 1) {
    for (std::int32_t b = 0; b < blocks; ++b) record[b] = b + 1;
  }

  void store(std::int32_t block, float x, float y, float value) {
    float* buffer = buffers.data() + static_cast<std::size_t>(block - 1) * s.npb3;
    std::int32_t& used = fill[block - 1];
    buffer[used] = x;
    buffer[used + 1] = y;
    buffer[used + 2] = value;
    used += 3;
    if (used == s.npb3) {
      WRBLK2(s, record[block - 1], next, s.npb3 / 3, s.npb3, buffer);
      record[block - 1] = next++;
      used = 0;
    }
  }

  void finish() {
    s.maxrec = next - 1;
    for (std::int32_t b = 1; b <= blocks; ++b)
      WRBLK2(s, record[b - 1], 0, fill[b - 1] / 3, s.npb3,
             buffers.data() + static_cast<std::size_t>(b - 1) * s.npb3);
  }
};

}  // namespace

Extent RNGDAT(MincState& s) {
  Extent extent;
  PointReader reader(s.points, s.maxchn);
  while (const float* record = reader.next()) {
    float x, y, value;
    if (!usable_point(s, record, x, y, value)) continue;
    if (s.iglog == 2 && value <= 0.0f) continue;
    if (x < extent.xmin) extent.xmin = x;
    if (x > extent.xmax) extent.xmax = x;
    if (y < extent.ymin) extent.ymin = y;
    if (y > extent.ymax) extent.ymax = y;
  }
  return extent;
}

void SEQDAT(MincState& s, float del, float xo, float yo) {
  const std::int32_t blocks = s.nsec * s.ntier;
  const float fudge = 0.01f * del;
  const float x_low = xo + fudge, x_high = xo + static_cast<float>(s.mxc - 1) * del - fudge;
  const float y_low = yo + fudge, y_high = yo + static_cast<float>(s.mxr - 1) * del - fudge;
  const float cl = static_cast<float>(s.nc - s.lapovr);  // block step, columns
  const float rl = static_cast<float>(s.nr - s.lapovr);  // block step, rows
  const float fx = (static_cast<float>(s.lapovr) - 0.1f) / cl;
  const float fy = (static_cast<float>(s.lapovr) - 0.1f) / rl;
  const float xlmt = 1.0f - 1.005f / cl;
  const float ylmt = 1.0f - 1.005f / rl;
  const bool signed_log = s.iglog == 3 && s.profile.signed_log_scale;

  ChainBuilder chains(s, blocks);
  std::int32_t accepted = 0;
  PointReader reader(s.points, s.maxchn);
  while (const float* record = reader.next()) {
    float x, y, value;
    if (!usable_point(s, record, x, y, value)) continue;
    if (y > y_high || y < y_low || x < x_low || x > x_high) continue;
    if (signed_log) {
      if (value > 1.0f)
        value = 1.0f + std::log(value);
      else if (value < -1.0f)
        value = -1.0f - std::log(-value);
    } else if (s.iglog == 2) {
      if (value <= 0.0f) continue;
      value = std::log(value);
    }
    ++accepted;

    // Padded-lattice coordinates: 1.0 is the first node.
    x = 1.0f + (x - xo) / del;
    y = 1.0f + (y - yo) / del;
    const float bx = x / cl, by = y / rl;
    auto ibx = static_cast<std::int32_t>(bx + xlmt);
    float tstx = bx - static_cast<float>(ibx - 1);  // position within the block step
    if (ibx > s.nsec) {
      ibx = s.nsec;
      tstx = 1.0f;
    }
    auto iby = static_cast<std::int32_t>(by + ylmt);
    float tsty = by - static_cast<float>(iby - 1);
    if (iby > s.ntier) {
      iby = s.ntier;
      tsty = 1.0f;
    }
    const std::int32_t home = (iby - 1) * s.nsec + ibx;
    chains.store(home, x, y, value);
    // Copies into the overlap of the blocks below, below-left and to the left.
    if (iby > 1 && tsty <= fy) chains.store(home - s.nsec, x, y, value);
    if (ibx > 1 && iby > 1 && tsty <= fy && tstx <= fx)
      chains.store(home - s.nsec - 1, x, y, value);
    if (ibx > 1 && tstx <= fx) chains.store(home - 1, x, y, value);
  }
  chains.finish();
  if (accepted == 0) throw MincFailure(minc_error::no_point_on_lattice);
}

void WRBLK2(MincState& s, std::int32_t irec, std::int32_t next, std::int32_t ndp, std::int32_t nxyz,
            const float* xyz) {
  std::vector<float> words(static_cast<std::size_t>(nxyz) + 2);
  std::memcpy(&words[0], &next, 4);
  std::memcpy(&words[1], &ndp, 4);
  std::copy_n(xyz, nxyz, words.begin() + 2);
  s.chains.write_at(std::int64_t{irec - 1} * s.irlen * 4, words.data(), words.size() * 4);
}

void follow_chain(MincState& s, std::int32_t block,
                  const std::function<void(std::int32_t count)>& use) {
  const std::int32_t capacity = s.npb3 / 3;
  std::vector<float> words(static_cast<std::size_t>(s.irlen));
  std::int32_t irec = block;
  for (std::int32_t steps = 0; irec != 0; ++steps) {
    if (irec < 1 || irec > s.maxrec || steps > s.maxrec)
      throw MincFailure(minc_error::chain_record_number);
    s.chains.read_at(std::int64_t{irec - 1} * s.irlen * 4, words.data(), words.size() * 4);
    std::int32_t next, count;
    std::memcpy(&next, &words[0], 4);
    std::memcpy(&count, &words[1], 4);
    if (count > capacity || count > s.profile.max_record_points)
      throw MincFailure(minc_error::chain_record_count);
    if (count > 0) {
      std::copy_n(words.begin() + 2, s.npb3, s.xyz.begin());
      use(count);
    }
    irec = next;
  }
}

}  // namespace ostrel::gridding

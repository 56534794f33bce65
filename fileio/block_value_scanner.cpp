#include "fileio/block_value_scanner.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace ostrel {
namespace {

constexpr std::size_t kBlockBytes = 4 << 20;
// Bytes kept ahead of a value before it is parsed: more than the longest token taken.
constexpr std::ptrdiff_t kRoom = 256;
constexpr std::ptrdiff_t kLongestToken = 128;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

TextBlocks::TextBlocks(Read read) : read_(std::move(read)), buffer_(kBlockBytes) { fill(nullptr); }

void TextBlocks::fill(const char* keep) {
  std::size_t kept = 0;
  if (keep != nullptr) {
    kept = static_cast<std::size_t>(end - keep);
    buffer_offset_ = offset_of(keep);
    std::memmove(buffer_.data(), keep, kept);
  }
  if (kept == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a line longer than a block
  const std::size_t room = buffer_.size() - kept;
  const std::size_t got = read_(std::span<char>(buffer_.data() + kept, room));
  at_end = got < room;
  next = buffer_.data();
  end = next + kept + got;
}

bool TextBlocks::only_blanks_follow() {
  for (;;) {
    for (const char* p = next; p != end; ++p)
      if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    if (at_end) return true;
    fill(nullptr);
  }
}

bool BlockValueScanner::next(float& value) {
  TextBlocks& b = blocks_;
  for (;;) {
    if (b.end - b.next < kRoom && !b.at_end) b.fill(b.next);
    if (b.next == b.end) return false;
    const char c = *b.next;
    if (c == '\n') {
      const std::int64_t line_end = b.offset_of(b.next);
      if (rules_.longest_line > 0 && line_end - line_start_ > rules_.longest_line) return false;
      line_start_ = line_end + 1;
    } else if (!is_blank(c)) {
      break;
    }
    ++b.next;
  }
  // One sign, then a digit or a point: from_chars would also take "inf" and "nan", which
  // the line roads judge for themselves. A plus, which from_chars does not take, is
  // passed over.
  const char* start = b.next + (*b.next == '+' ? 1 : 0);
  const char* first = *b.next == '+' || *b.next == '-' ? b.next + 1 : b.next;
  if (first == b.end || !((*first >= '0' && *first <= '9') || *first == '.')) return false;
  const char* stop = nullptr;
  if (rules_.rounding == RealRounding::once) {
    const auto [at, error] = std::from_chars(start, b.end, value);
    if (error != std::errc{}) return false;
    stop = at;
  } else {
    double number = 0;
    const auto [at, error] = std::from_chars(start, b.end, number);
    if (error != std::errc{}) return false;
    value = static_cast<float>(number);
    if (std::isinf(value)) return false;
    stop = at;
  }
  if (stop - b.next > kLongestToken) return false;
  if (stop == b.end ? !b.at_end : !is_blank(*stop)) return false;
  b.next = stop;
  return true;
}

}  // namespace ostrel

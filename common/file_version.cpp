#include "common/file_version.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/folders.h"
#include "common/number_format.h"
#include "fileio/text_file.h"

namespace ostrel {
namespace {

// The fixed file information block starts with this signature, then the structure
// version, then the most and least significant words of the file version.
constexpr std::array<char, 4> kSignature = {'\xBD', '\x04', '\xEF', '\xFE'};
constexpr std::size_t kBlockBytes = 16;
constexpr std::uint64_t kLargestFileSearched = std::uint64_t{1} << 30;

std::uint32_t little_endian_word(const char* p) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
  return value;
}

// Searches the file for the fixed file information; returns its first bytes or empty.
std::string find_fixed_file_info(TextFile& file) {
  constexpr std::size_t kChunk = 1 << 16;
  std::string window;
  std::array<char, kChunk> chunk;
  for (;;) {
    const std::size_t n = file.read(chunk);
    if (n == 0) return {};
    window.append(chunk.data(), n);
    for (std::size_t at = window.find(kSignature.data(), 0, kSignature.size());
         at != std::string::npos; at = window.find(kSignature.data(), at + 1, kSignature.size())) {
      if (window.size() - at < kBlockBytes) break;
      // The structure version of every such block is 1.0.
      if (little_endian_word(window.data() + at + 4) == 0x00010000)
        return window.substr(at, kBlockBytes);
    }
    // Keep the tail, in case a block straddles two chunks.
    if (window.size() > kBlockBytes) window.erase(0, window.size() - kBlockBytes);
  }
}

}  // namespace

std::string file_version_text(std::string_view path) noexcept {
  try {
    const auto native = native_path(path);
    if (!native) return {};
    TextFile file(*native);
    if (file.size() > kLargestFileSearched) return {};
    const std::string block = find_fixed_file_info(file);
    if (block.empty()) return {};
    const std::uint32_t most = little_endian_word(block.data() + 8);
    const std::uint32_t least = little_endian_word(block.data() + 12);
    const std::uint32_t halves[] = {most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF};
    std::string text;
    for (std::uint32_t half : halves) {
      if (half > 32767) return {};
      if (!text.empty()) text += '.';
      text += integer_text(half);
    }
    return text;
  } catch (...) {
    return {};
  }
}

int compare_version_texts(std::string_view a, std::string_view b) {
  while (!a.empty() || !b.empty()) {
    auto take = [](std::string_view& text) {
      const auto dot = text.find('.');
      const double value = leading_value(text.substr(0, dot));
      text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
      return value;
    };
    const double x = take(a), y = take(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace ostrel

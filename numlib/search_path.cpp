/*
 * FINDFILEINPATH walks the colon-separated PATH folders in order and copies the absolute path of
 * the first regular file with the bare name into the caller's buffer. REVBYT reverses four bytes
 * in place.
 */
#include "numlib/search_path.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "numlib/grid_reading.h"

namespace ostrel::numlib {

std::int32_t FINDFILEINPATH(const char* name, const std::int32_t name_length, char* buffer,
                            const std::int32_t buffer_length) {
  try {
    const std::string wanted = argument_text(name, name_length);
    // A name with either separator is refused, so only PATH folders are searched.
    if (wanted.empty() || wanted.find('/') != std::string::npos ||
        wanted.find('\\') != std::string::npos || buffer == nullptr)
      return 0;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return 0;
    std::string_view folders(path);
    while (true) {
      // npos as the length takes the rest of the string, which handles the final entry.
      const std::size_t colon = folders.find(':');
      const std::string_view folder = folders.substr(0, colon);
      // Empty entries are skipped rather than taken as the current folder.
      if (!folder.empty()) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / wanted;
        std::error_code error;
        // The error_code overload makes a failed check count as not found instead of throwing.
        if (std::filesystem::is_regular_file(candidate, error)) {
          const std::string full = std::filesystem::absolute(candidate, error).string();
          // The path plus its NUL must fit; a negative length counts as 0. A first match that does
          // not fit ends the search with 0.
          if (error || full.size() + 1 > static_cast<std::size_t>(std::max(0, buffer_length)))
            return 0;
          std::memcpy(buffer, full.c_str(), full.size() + 1);
          return static_cast<std::int32_t>(full.size());
        }
      }
      if (colon == std::string_view::npos) return 0;
      folders.remove_prefix(colon + 1);
    }
  } catch (...) {
    return 0;
  }
}

void REVBYT(void* value) {
  if (value == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(value);
  // Needs four writable bytes at value.
  std::swap(bytes[0], bytes[3]);
  std::swap(bytes[1], bytes[2]);
}

}  // namespace ostrel::numlib

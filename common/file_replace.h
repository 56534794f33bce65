// Replacing a small file whole: the new bytes go into a temporary file beside it, which is
// renamed onto the old one only when every byte is written, so a failed write never leaves
// the file empty or half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel {

// Makes the file hold exactly the bytes. Returns an empty text, or the description of the
// failure (the old file, when there was one, is then left as it was).
std::string replace_file_contents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ostrel

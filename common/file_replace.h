// Replacing a small file whole: the new bytes go into a temporary file beside it, which is
// renamed onto the old one only when every byte is written, so a failed write never leaves
// the file empty or half written.
#pragma once

#include <filesystem>
#include <string_view>

namespace ostrel {

// Makes the file hold exactly the bytes. Throws FileError when it cannot; the old file, when
// there was one, is then left as it was.
void replace_file_contents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ostrel

// The two sections at the end of a definition file: the point transform under
// "[Coordinate transform]" and the description under "[Comments]". Only what lies above
// the comments line is read as settings.
#pragma once

#include <string_view>

#include "fileio/text_file.h"
#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel::detail {

// The section headings.
inline constexpr std::string_view transform_heading = "[Coordinate transform]";
inline constexpr std::string_view comments_heading = "[Comments]";

// Reads the point transform (groups 0 and 1) and the description from the whole file.
void read_definition_sections(TextFile& file, int group, inversion_definition& d,
                              point_transformer* transformer);

}  // namespace ostrel::kestrel::detail

// Finding the georeference companion of a raster image: a world file, a MapInfo table,
// an ENVI header, an .egb registration or a .grf file beside it, whatever the letter case
// of its name, tried in a fixed order for each image kind. A TIFF with georeference tags
// is its own companion.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::images {

// Returns the full name of the image's companion, or empty when there is none. For a
// TIF or TIFF image without a companion, returns the image's own name.
std::string find_world_file(std::string_view image);

// Returns the name of the plain file in the folder whose name equals `name` without
// regard to letter case (the exact name first), or empty.
std::string find_file_case_blind(std::string_view folder, std::string_view name);

}  // namespace ostrel::images

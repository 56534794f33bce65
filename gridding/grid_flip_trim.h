// Two transforms of a float grid file into another: a quarter turn counter-clockwise,
// and cropping to the smallest rectangle of columns and rows that holds every
// non-empty node. Each reads the whole source into memory and writes the result in
// one block; a node at or below -1.0E32, or not finite, is empty.
#pragma once

#include <filesystem>
#include <string_view>

namespace ostrel::gridding {

// Turns the grid a quarter turn counter-clockwise: output lattice row m holds source
// column m, and the source's top-left node becomes the output's lower-left node. The
// output is stored top row first (KX -2), with the range of its data in the header.
// Throws FileError when the source cannot be read (or is not a float grid) or the
// output cannot be written, and then leaves no output.
void GEOFLIP(const std::filesystem::path& infile, std::string_view outfil);

// Crops the grid to its non-empty nodes, keeping its row order and spacing. Returns
// false, writing nothing, when no node holds data. Throws FileError as GEOFLIP does.
bool GEOTRIM(const std::filesystem::path& infile, std::string_view outfil);

}  // namespace ostrel::gridding

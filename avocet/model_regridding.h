// The inverted model carried over to the refined mesh and masked with the topography.
//
// Direct interpolation methods: 1 linear between the nearest old centre and its
// neighbours on the refined centre's side, 3 inverse distance over the 27 cells around
// the nearest old cell, any other value but 0 the nearest old cell. Method 0, gridding
// of vertical sections, is in section_gridding.h.
#pragma once

#include <vector>

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Refinement;
struct TopographyGrid;

// Gives the air cells of each old column the first earth value below them, so that
// interpolation near the surface sees no nulls.
void fill_air(const Refinement& r, std::vector<float>& SUS);

// Fills SUSREF from SUS by the direct method INTMTH (not 0).
void regrid_directly(const Setup& s, const Refinement& r, const std::vector<float>& SUS,
                     std::vector<float>& SUSREF, RunLog& log);

// Sets every refined cell whose centre lies above the topography to the null value.
void mask_with_topography(const Setup& s, const Refinement& r, const TopographyGrid& g,
                          std::vector<float>& SUSREF, RunLog& log);

}  // namespace ostrel::avocet

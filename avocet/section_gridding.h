// Model method 0: the old model carried over to the refined mesh by minimum-curvature
// gridding of vertical sections with Avocet's own gridding build, in two passes. The
// first grids each old x column along y onto the refined rows and layers; the second
// grids each refined y row of those results along x onto the refined columns. Only
// positive values are gridded, in logarithmic space after scaling by 1E6, and every
// value read back is clamped at 0, so the result is never negative or null.
//
// Each section goes through the working files "grddat.dat" and "section.grd" (in the
// folder the program runs in, or a worker's own folder). A section that cannot be gridded takes 0.0
// throughout, with a warning in the log.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::avocet {

class RunLog;
struct Refinement;

// The grid file each section is gridded into.
inline constexpr const char* kSectionGridFile = "section.grd";

// Fills SUSREF (refined model order) from SUS by gridding sections, spread over worker
// processes (section_workers.h) with the same results, lines and files as gridding
// them one after another; `workers` of 1 grids them so. `solver_counter` is the gridding
// build's counter, carried in from the run's earlier gridding and out to its next.
void regrid_by_sections(const Refinement& r, const std::vector<float>& SUS,
                        std::vector<float>& SUSREF, RunLog& log, std::int32_t& solver_counter,
                        int workers);
// The same with a worker for each processor.
void regrid_by_sections(const Refinement& r, const std::vector<float>& SUS,
                        std::vector<float>& SUSREF, RunLog& log, std::int32_t& solver_counter);

}  // namespace ostrel::avocet

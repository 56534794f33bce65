// Grid resampling of the refinement program's older gridding build. The source is
// taken as a float grid whatever its header says, only its row order (KX) is read, and
// every value is read from the file when it is needed. A node on the last source column
// or row takes that node's value as stored; elsewhere the cell's four corners give the
// bilinear value when none is empty, else the lower-left corner as stored. The output
// is a float grid, written without pauses.
#pragma once

#include "gridding/geosoft_grid.h"
#include "gridding/grid_rotation.h"

namespace ostrel::gridding::older {

// Resamples as described above; the request's element size and pause are not used.
// Returns the range in the header. A failed file call removes the partial output and
// throws FileError.
GridRange GEOROT(const GeorotRequest& request);

}  // namespace ostrel::gridding::older

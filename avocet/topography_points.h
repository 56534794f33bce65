// The topography column file turned into the gridding points "grddat.dat" in the working
// folder: x, y and elevation of each usable line as three little-endian 32-bit reals, the
// form the gridding reads. A point whose elevation stands for no value (passed_over.h) or
// whose x or y is not a finite number is passed over, and the points passed over are
// counted on the console and in the log with the line of the first.
#pragma once

namespace ostrel::avocet {

class RunLog;
struct Setup;

// The file of gridding points that the topography grid is made from.
inline constexpr const char* kPointFile = "grddat.dat";

// Writes the points, x and y counted from the offsets given (the topography grid's), and
// reports the elevation range.
void write_topography_points(const Setup& setup, double x_offset, double y_offset, RunLog& log);

}  // namespace ostrel::avocet

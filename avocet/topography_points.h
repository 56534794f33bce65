// The topography column file turned into the gridding points "grddat.dat" in the working
// folder: x, y and elevation of each usable line as three little-endian 32-bit reals, the
// form the gridding reads. A point whose elevation stands for no value (passed_over.h) or
// whose x or y is not a finite number is passed over, and the points passed over are
// counted on the console and in the log with the line of the first.
//
// The file is read before the run writes anything, so that a topography that cannot serve
// the refined mesh is refused first: one that gives no point, one that lies beside the mesh
// (every column's ground would be made up) and one wholly below or above it (every cell
// air, or every cell ground with the stations under it).
#pragma once

#include <string>
#include <vector>

#include "avocet/passed_over.h"

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Mesh3;

// The file of gridding points that the topography grid is made from.
inline constexpr const char* kPointFile = "grddat.dat";

struct TopographyPoints {
  std::string bytes;  // the points file's contents
  long count = 0;     // the points it holds
  // Where they lie: x and y as read, elevations as the points file holds them.
  double XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0;
  float ZMINTOPO = 1.0e32f, ZMAXTOPO = -1.0e32f;
  PassedOver without_value;
  std::vector<std::string> unreadable;  // the console lines on lines that cannot be read
};

// Reads the column file of setup records 2 and 3, x and y counted from the offsets given
// (the topography grid's).
TopographyPoints read_topography_points(const Setup& setup, double x_offset, double y_offset);

// Throws Stop, naming the file and where the points and the mesh lie, when the topography
// gives no point, lies beside the refined mesh, or wholly below or above it.
void refuse_topography_off_mesh(const Setup& setup, const TopographyPoints& points,
                                const Mesh3& refined);

// Where the points and the refined mesh lie, for a message: "its points lie at x 0 to 380,
// y 960 to 1360, the refined mesh at x 0 to 340, y 1000 to 1320".
std::string topography_place(const TopographyPoints& points, const Mesh3& refined);

// Writes the points file and reports the lines passed over and the elevation range.
void write_topography_points(const TopographyPoints& points, RunLog& log);

}  // namespace ostrel::avocet

// The georeference of a raster image as its companion file gives it, and the fit that
// turns it into the extents of the first and last pixel centres.
#pragma once

#include <cstdint>

#include "failure/failure.h"

namespace ostrel::images {

inline constexpr double unset_value = -1.0e32;
// A real below this counts as unset.
inline constexpr double unset_limit = -1.0e30;

struct Georeference {
  double x_first = unset_value, x_last = unset_value;  // west and east reference x
  double y_first = unset_value, y_last = unset_value;  // south and north reference y
  double x_cell = 0, y_cell = 0;                       // y negative for a north-up image
  double column_1 = 0, column_2 = 0;                   // pixel columns of x first and x last
  double row_1 = 0, row_2 = 0;                         // pixel rows of y first and y last
  bool floating_point = false;                         // a GeoTIFF of float samples
  float null_value = -1.0e32f;                         // from a GeoTIFF only
  float minimum = -1.0e32f, maximum = -1.0e32f, mean = -1.0e32f, deviation = -1.0e32f;
};

// The largest width or height of an image that is placed.
inline constexpr std::int32_t max_image_pixels = 2'000'000'000;

// Returns the georeference made consistent with an image of `columns` x `rows` pixels: the
// extents become those of the first and last pixel centres and both cell sizes positive
// (or 0 when the georeference gives none). Column and row positions count pixel centres
// from 0, rows from the top. Refuses a size outside 1 to the cap, or a georeference of
// which an extent it needs is unset or a result is not finite.
Result<Georeference> fit_pixel_window_extents(Georeference g, std::int32_t columns,
                                              std::int32_t rows);

}  // namespace ostrel::images

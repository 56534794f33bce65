// The misfit of one datum, its row of the misfit table and its record of the point file
// that the misfit grids are made from.
#pragma once

#include <string>
#include <string_view>

#include "ubc/observation_file_reader.h"

namespace ostrel::plover {

using ubc::Datum;

// Held in 64 bits, as the data are read, up to the table; the point record of the grids
// takes 32-bit reals.
struct Misfit {
  double x = 0, y = 0, z = 0;  // the observed position
  double actual = 0, modelled = 0;
  double difference = 0;  // actual - modelled
  double zscore = 0;      // difference / observed error; not finite for an error of 0
};

// Returns the misfit of an observed and a modelled datum.
Misfit compare(const Datum& observed, const Datum& modelled);

// Returns the distance between the positions of the two data.
double distance(const Datum& observed, const Datum& modelled);

// The first line of the misfit table.
constexpr std::string_view misfit_table_header = " x,y,elev,actual,modelled,difference,zscore";

// Appends the row of a misfit: x, y and z in 10 columns with 1 decimal (a y or z that
// fills its columns with a blank before it), the two values in 12 with 2 decimals, the
// difference and z-score in 12 with 4; no line end.
void append_misfit_row(std::string& line, const Misfit& misfit);

// Appends the 28-byte point record of a misfit: x and y measured from (frame_x, frame_y),
// z, actual, modelled, difference and z-score as little-endian float32. The gridded
// channels are 2 to 5 of its values.
void append_point_record(std::string& bytes, const Misfit& misfit, double frame_x, double frame_y);

}  // namespace ostrel::plover

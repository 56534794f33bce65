// Latitudes and longitudes as degrees, minutes and seconds texts.
//
// A mode's sign gives the hemisphere letters (below 0: "N"/"S", a latitude; above 0:
// "E"/"W", a longitude; 0: a "-" before a negative angle), its magnitude the seconds form
// (0 or 1: "#0.000"; 2: whole seconds; 3: whole seconds between ' and "; 4: "#0.0000";
// 5: "#0.00000").
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// The value parse_degrees_text gives for a text it cannot read.
inline constexpr double kUnreadableDegrees = -999.0;

// Returns the degrees (4 characters), minutes (2) and seconds of the angle with the
// hemisphere letter: 32.5 with mode -1 gives "  32 30  0.000N". Returns " " for an angle
// too large to write.
std::string format_degrees_minutes_seconds(double degrees, int mode);

// Returns decimal degrees from "degrees [minutes [seconds]] [letter]", or -999 when the text
// is empty or a field is not a number. The value is negative when the number part begins
// with "-" or the letter is "S" (mode -1) or "W" (mode 1); other letters are ignored.
double parse_degrees_text(std::string_view text, int mode);

// Returns 0 when the text is a valid degrees text: numeric fields, degrees from -180 to
// 180, minutes from 0 to 59, seconds from 0 to 60 and, when there is a letter, "E" or "W"
// for mode 1 and "S" or "N" for mode -1; else -1.
int check_degrees_text(std::string_view text, int mode);

}  // namespace ostrel

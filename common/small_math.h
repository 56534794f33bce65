// Small numeric routines: logarithms of magnitudes, the smaller or larger of two values,
// the angle of a vector and the bearing of a segment.
#pragma once

namespace ostrel {

// Returns the base-10 logarithm of the absolute value in single precision; 0 for 0.
float log10_abs(double value);

// Returns the smaller of two values; the second when they are equal.
template <class T>
T min_variant(const T& a, const T& b) {
  return a < b ? a : b;
}
// Returns the larger of two values; the second when they are equal.
template <class T>
T max_variant(const T& a, const T& b) {
  return a > b ? a : b;
}

// Returns true when the array has storage.
template <class Array>
bool is_array_allocated(const Array& array) {
  return !array.empty();
}

// Returns the angle of the vector (x, y) in radians, above -pi and up to pi: the
// two-argument arctangent of y and x. An x of exactly 0 is replaced, also in the caller's
// variable, by 0.000000001.
double angle_of_vector(double y, double& x);

// Returns the bearing in degrees, from -180 to 180, of the segment from point 1 to point 2:
// near 0 north (y growing), 90 east, -90 west. Within 0.01 (as the sine) of east-west it
// is exactly 90 or -90. Throws Failure for two equal points.
double segment_bearing(double x1, double y1, double x2, double y2);

}  // namespace ostrel

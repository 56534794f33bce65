/* The gridding library's routines as C functions, for other programs and languages.
 * Every argument is passed by pointer; a text is a pointer and its length (passed by
 * value) and may be blank-padded or end early at a NUL. Each routine returns 0 on
 * success and -1 on failure, and no C++ exception crosses this boundary. */
#ifndef OSTREL_GRIDDING_API_H
#define OSTREL_GRIDDING_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OSTREL_GRIDDING_EXPORT __attribute__((visibility("default")))

/* Minimum-curvature gridding of a binary point file into a Geosoft grid file.
 * IERR: in, the iteration limit per block (below 32 selects 512); out, 0, 1 (a mask
 * row could not be read; the grid was written) or a negative error code. Returns 0
 * when IERR comes back 0 or 1. */
OSTREL_GRIDDING_EXPORT int32_t MINC(const char* OUTFIL, int32_t OUTFIL_length, const float* XOI,
                                    const float* YOI, const float* DELXI, const float* DELYI,
                                    const int32_t* NCI, const int32_t* NRI, const float* RADIUSI,
                                    const char* DATFIL, int32_t DATFIL_length,
                                    const int32_t* IZCHANI, const float* DVALI,
                                    const int32_t* MAXCHN, const int32_t* IGLOG,
                                    const int32_t* IDIR, float* DATMIN, float* DATMAX,
                                    const float* GRDROT, int32_t* IERR);

/* Writes a grid as a Geosoft binary float grid. IGRID: a file descriptor (1 or more)
 * holding the rows bottom first, read from its start; 0 = rows from G, bottom row
 * first; -1 = G holds the top row first; below -1 = G is transposed (G(j, i), leading
 * dimension NR). Z is not read. IERR: 0, or -1 when the file could not be written
 * (nothing is left behind). */
OSTREL_GRIDDING_EXPORT int32_t GEOOUT(const int32_t* IGRID, const char* OUTFIL,
                                      int32_t OUTFIL_length, const float* Z, const int32_t* NC,
                                      const int32_t* NR, const float* G, const float* XO,
                                      const float* YO, const float* DELX, const float* DELY,
                                      const int32_t* IGLOG, const int32_t* IDIR, const float* DVAL,
                                      float* DATMIN, float* DATMAX, int32_t* IERR);

/* Resamples a grid file onto a lattice that may be rotated, shifted and scaled.
 * ZOUT holds at least NCO values and receives the last computed row. DATMIN and
 * DATMAX are written into the output header unchanged. IERR: 0, or -1 when a file
 * could not be read or written. */
OSTREL_GRIDDING_EXPORT int32_t GEOROT(const char* INFILE, int32_t INFILE_length, const char* OUTFIL,
                                      int32_t OUTFIL_length, const float* DELXI, const float* DELYI,
                                      const float* XI, const float* YI, const int32_t* NCI,
                                      const int32_t* NRI, const float* DELXO, const float* DELYO,
                                      const float* XO, const float* YO, const int32_t* NCO,
                                      const int32_t* NRO, float* ZOUT, const float* ROTANG,
                                      const float* XORNEW, const float* YORNEW, const float* XOROLD,
                                      const float* YOROLD, const float* XSCALE, const float* YSCALE,
                                      const int32_t* IDIR, const float* DVAL, const float* DATMIN,
                                      const float* DATMAX, int32_t* IERR);

/* Interval of X among NK ascending knots XK: ILEFT is the largest i with
 * XK(i) <= X and IFLAG 0; below XK(1) ILEFT = 1 and IFLAG = -1; at or beyond XK(NK)
 * ILEFT = NK and IFLAG = 1. Never fails. */
OSTREL_GRIDDING_EXPORT int32_t INTERV(const double* XK, const int32_t* NK, const double* X,
                                      int32_t* ILEFT, int32_t* IFLAG);

/* Interval of X among NK descending knots XK: at or above XK(1) ILEFT = 1 and
 * IFLAG = -1; below XK(NK) ILEFT = NK and IFLAG = 1; otherwise
 * XK(ILEFT+1) <= X < XK(ILEFT) and IFLAG 0. Never fails. */
OSTREL_GRIDDING_EXPORT int32_t RINTERV(const double* XK, const int32_t* NK, const double* X,
                                       int32_t* ILEFT, int32_t* IFLAG);

/* Coefficients of the interpolating cubic spline through N knots XK (increasing). C holds
 * 4 values per knot: on input C(1, i) is the value at knot i, and C(2, 1), C(2, N) the
 * end data. KBEG, KEND: 1 slope given, 2 or more second derivative given, 0 or less
 * not-a-knot. On output C(1..4, i) are the value and the first three derivatives at
 * knot i. Returns -1 for fewer than 2 knots or knots that do not increase. */
OSTREL_GRIDDING_EXPORT int32_t CUBSPL(const int32_t* N, const double* XK, double* C,
                                      const int32_t* KBEG, const int32_t* KEND);

/* The cubic spline's value at X into VALUE; constant beyond the knots. Returns -1 for
 * N below 1. */
OSTREL_GRIDDING_EXPORT int32_t CUBVAL(const int32_t* N, const double* XK, const double* C,
                                      const double* X, double* VALUE);

/* Coefficients of the spline under tension through N knots XK (increasing). T holds 3
 * values per knot, T(1, i) the value at knot i on input. ISLOPE: 0 both end slopes
 * SLOPE1, SLOPEN given, 1 only the first, 2 only the last, 3 neither. IERR: 0, 1 for
 * fewer than 2 knots, 2 for knots that do not increase. Returns 0 when IERR is 0. */
OSTREL_GRIDDING_EXPORT int32_t TCUBSPL(const int32_t* N, const double* XK, double* T,
                                       const double* SLOPE1, const double* SLOPEN,
                                       const int32_t* ISLOPE, const double* TENSION, int32_t* IERR);

/* The tension spline's value at X into VALUE. Returns -1 for N below 2. */
OSTREL_GRIDDING_EXPORT int32_t TCUBVAL(const int32_t* N, const double* XK, const double* T,
                                       const double* X, double* VALUE);

/* Resamples a grid whose y is measured from a surface onto a lattice in absolute y: the
 * surface is the cubic spline through the NP profile points (XP increasing, heights ZP),
 * constant beyond them. DVAL is not read; DATMIN, DATMAX go into the output header.
 * Returns -1 when the profile is unusable or a file could not be read or written (no
 * output is left), else 0. */
OSTREL_GRIDDING_EXPORT int32_t GEODRAPE(
    const char* INFILE, int32_t INFILE_length, const char* OUTFIL, int32_t OUTFIL_length,
    const float* DELXI, const float* DELYI, const float* XI, const float* YI, const int32_t* NCI,
    const int32_t* NRI, const float* DELXO, const float* DELYO, const float* XO, const float* YO,
    const int32_t* NCO, const int32_t* NRO, const int32_t* NP, const float* XP, const float* ZP,
    const int32_t* IDIR, const float* DVAL, const float* DATMIN, const float* DATMAX);

/* Turns a float grid a quarter turn counter-clockwise into a new grid stored top row
 * first. Returns -1 when a file could not be read or written (no output is left), else 0. */
OSTREL_GRIDDING_EXPORT int32_t GEOFLIP(const char* INFILE, int32_t INFILE_length,
                                       const char* OUTFIL, int32_t OUTFIL_length);

/* Crops a float grid to the rectangle of its non-empty nodes. IERR: -1 when no node holds
 * data (nothing is written), -2 when a file could not be read or written, otherwise left
 * as it was. */
OSTREL_GRIDDING_EXPORT int32_t GEOTRIM(const char* INFILE, int32_t INFILE_length,
                                       const char* OUTFIL, int32_t OUTFIL_length, int32_t* IERR);

#ifdef __cplusplus
}
#endif

#endif

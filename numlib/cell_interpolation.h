// Interpolation at points of a grid file and of a cell model.
#pragma once

#include <cstdint>

namespace ostrel::numlib {

// Bilinear values of a grid file at rows x points (x and y in the grid's coordinates,
// rows * points values each). A point outside the grid's nodes, or with an empty node
// among the corners that weigh in its value, gets -1.0E32. Mode 1 takes the nearest node instead
// (empty stays empty); any other mode is bilinear. The headers are not read (the file's own header
// counts). The grid is read once and kept for later calls with the same unchanged file, so that a
// caller may ask one row at a time. Status 0, or -1 (every value -1.0E32) when the grid cannot be
// read.
void GEO_CELL_INTERPOLATION(const std::int32_t& mode, const char* name,
                            const std::int32_t name_length, const std::int32_t* int_header,
                            const double* real_header, const std::int32_t& rows,
                            const std::int32_t& points, const double* x, const double* y,
                            double* values, std::int32_t& status);

// Forgets the grid kept by GEO_CELL_INTERPOLATION.
void release_cell_interpolation_grid();

// The value of a cell model at (x, y, z), in the cell (ix, iy, iz) found by the caller
// (1-based; -1 on an axis where the point lies outside). Arrays are 1-based in the
// caller's sense: nodes x(nx+1), y(ny+1), z(nz+1) from the top; centres x(nx), y(ny),
// z(nz) from the top; model(nz, ny, nx) with z fastest. Cells at or below -1.0E30 are
// inactive.
//   order 0: the value of the cell itself;
//   order 1 (and any other): trilinear interpolation between the centres of the eight
//     cells around the point (each axis held at its outermost centre beyond them), with
//     inactive cells left out and the weights of the rest scaled to one; the cell's own
//     value when every neighbour is inactive.
// A point outside (an index -1 or out of range) or in an inactive cell gets -1.0E32.
// `flag`, the node topography and the padding counts do not change the result.
void BICUBIC_CELL_INTERPOLATION(
    const std::int32_t& order, const std::int32_t& flag, const double& x, const double& y,
    const double& z, const std::int32_t& nx, const std::int32_t& ny, const std::int32_t& nz,
    const double* x_nodes, const double* y_nodes, const double* z_nodes, const double* x_centres,
    const double* y_centres, const double* z_centres, const float* model,
    const float* node_topography, const std::int32_t& pad_west, const std::int32_t& pad_east,
    const std::int32_t& pad_south, const std::int32_t& pad_north, const std::int32_t& pad_top,
    const std::int32_t& pad_bottom, const std::int32_t& ix, const std::int32_t& iy,
    const std::int32_t& iz, float& value);

}  // namespace ostrel::numlib

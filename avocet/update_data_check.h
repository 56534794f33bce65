// An update writes no data files: the refined observation file and every tile's data file
// stay as the run it updates wrote them, and the tiles' scripts invert them. So an update is
// refused unless each holds, to its written digits, what this setup gives: an update after
// the data file, its columns, the elevation shift, the errors or the regional level
// changed would leave every tile on data made under the old settings. So is one that adds
// or takes away the topography, or whose topography file or shift gives other topography
// files than those it keeps, or whose interpolation method gives another refined model than
// the one it keeps.
#pragma once

#include <vector>

namespace ostrel::avocet {

struct Setup;
struct InversionFiles;
struct Refinement;
struct TileLayout;
struct ObservedData;
struct TopographyGrid;

// Throws Stop naming the setting whose data differ (where the data lie, their elevations,
// values or errors, in that order: a value that differs changes its error too), with the
// first file and line that holds other data than this setup gives and both numbers, or the
// first topography file that is there, or missing, against the setup. Called
// once the meshes on disk are known to be this setup's (check_tiles_for_update).
void check_data_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                           const TileLayout& t, const ObservedData& data);

// Throws Stop naming the topography settings when a topography file of the refined mesh or
// of a tile is not, line for line, the one this setup's grid gives, with the file, its first
// line that differs and both texts. Called once check_data_for_update has found the data
// files this setup's, as the topography is lowered under them.
void check_topography_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                                 const TileLayout& t, const TopographyGrid& g);

// Throws Stop naming the interpolation method and the model it interpolates when the refined
// model of the run it updates is not, line for line, `SUSREF`, the one this setup gives,
// with the file, its first line that differs and both texts. Called once
// check_topography_for_update has found the topography this setup's, as it masks the model.
void check_model_for_update(const Setup& s, const InversionFiles& f,
                            const std::vector<float>& SUSREF);

}  // namespace ostrel::avocet

// What an earlier run left in the output folder. A run removes the tile folders and scripts
// of another layout, saying so, and clears each tile folder it writes again of what an
// earlier run and its scripts wrote there, so that no script takes an old model, data or
// matrix for new. Only names of Avocet's own are removed, inside the output folder, and a
// link is never followed to what it names. Everything removed comes back when the run fails
// (fileio/run_files.h).
//
// An update keeps the refined mesh and the tiles' meshes, data and topography of the
// earlier run, so it is refused unless they are the ones this setup gives: writing only the
// scripts for other tiles would run every tile on the wrong files.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct InversionFiles;
struct Refinement;
struct TileLayout;

// Throws Stop, naming the first difference and how many more there are, when the refined
// mesh or a tile's mesh on disk is missing or not the one this setup gives, or the folder
// holds a tile folder this layout does not have.
void check_tiles_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                            const TileLayout& t);

// Removes the tile folders and tile scripts of the output folder whose tile this layout
// does not have, each tile named on the console and in the log; a name of that form that is
// a link or not of the kind Avocet writes is left, saying so.
void remove_other_tiles(const Setup& s, const TileLayout& t, RunLog& log);

// Removes from a tile folder that the run writes again the files an earlier run or its
// scripts wrote there: data, topography, matrix, start and null models, predicted data and
// the tile's inverted model. Files of other names stay.
void clear_tile_folder(const Setup& s, const InversionFiles& f, const std::string& tile_folder);

// Removes the file `name` of an earlier run from `folder`; a name that is not a plain file
// name (one holding a folder) is left alone.
void remove_earlier_file(const std::filesystem::path& folder, const std::string& name);

}  // namespace ostrel::avocet

// What an earlier run left in the output folder. An inversion's results are never removed:
// a tile's inverted model and predicted data stay until the tile's own script replaces them
// (it removes the model before its inversion and inserts only a model that run wrote), and
// the tiles of another layout stay whole, named, as they may hold that layout's results; so
// does a tile folder of this layout whose model was inverted on another mesh, set aside
// under a name of its own, as its model is of no use without the mesh beside it. A
// tile folder written again loses what its scripts would take for this run's: the
// sensitivity matrix on which the batch file skips, and the earlier data and topography that
// this run writes anew. Only names of Avocet's own are removed, inside the output folder.
// Everything removed comes back when the run fails (fileio/run_files.h).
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
// mesh or a tile's mesh on disk is missing or not the one this setup gives. Tiles of
// another layout do not stand in the way: no run removes them.
void check_tiles_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                            const TileLayout& t);

// Names on the console and in the log the tiles of the output folder (tile folders and
// scripts) that this layout does not have; they are left as they are, and iter_all does
// not call them.
void name_other_tiles(const Setup& s, const TileLayout& t, RunLog& log);

// Sets aside whole every tile folder of the layout that holds an inverted model and whose
// mesh is not the one this run writes there (another tile size, overlap or cell size), so
// that no model is left beside a mesh it was not inverted on: "tile0101" becomes
// "tile0101.earlier" (or "tile0101.earlier2" and so on, when that name is taken), named on
// the console and in the log. The run then writes the tile anew; a failed run puts the
// folder back. Returns how many tile folders were set aside.
int set_aside_parted_tiles(const Setup& s, const InversionFiles& f, const Refinement& r,
                           const TileLayout& t, RunLog& log);

// Removes from every tile folder of the layout that an earlier run wrote its sensitivity
// matrix, naming the matrix with the count of tiles that held one, its data and topography,
// which the run writes anew, and without regional removal the observation file. Every other
// file stays.
void clear_tile_folders(const Setup& s, const InversionFiles& f, const TileLayout& t, RunLog& log);

// The line that says that the merged model of an earlier run (the refined model's copy
// into which the tile scripts insert their models) is written anew, when the output folder
// holds one; empty when it holds none. `tiles_set_aside`: some tile folders were set aside,
// and their models with them.
std::string merged_model_note(const Setup& s, bool tiles_set_aside);

// Removes the file `name` of an earlier run from `folder`; a name that is not a plain file
// name (one holding a folder) is left alone.
void remove_earlier_file(const std::filesystem::path& folder, const std::string& name);

}  // namespace ostrel::avocet

// The results of a run in the output folder: the refined model and its copy, the refined
// mesh, the tile boundaries, the refined data and topography, and every tile's mesh, data
// and topography in its folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "avocet/data_output.h"
#include "ubc/mesh.h"

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Refinement;
struct Mesh3;
struct InversionFiles;
struct TileLayout;
struct TopographyGrid;
struct ObservedData;

// Returns the mesh of tile (i, j): its refined cells, with growing padding cells at each
// side when the tiles carry no regional removal.
Mesh3 tile_mesh(const Setup& s, const Refinement& r, const TileLayout& t, int i, int j);

// The nodes of the refined mesh that bound its data: all but the outermost cells.
DataWindow refined_data_window(const Refinement& r);

// The nodes of tile (i, j)'s mesh `m` that bound its data.
DataWindow tile_data_window(const Setup& s, const Refinement& r, const TileLayout& t, int i, int j,
                            const Mesh3& m);

// The name of a tile's data file: the observation file the sensitivity reads, or with
// regional removal the data the tile's script takes the regional off.
std::string tile_data_name(const Setup& s);

// The mesh as its file holds it, positions in 64 bits.
ubc::Mesh mesh_file_of(const Mesh3& mesh);

// Writes a mesh file in free format.
void write_mesh(const std::filesystem::path& path, const Mesh3& mesh);

// Stops a run whose data file gives data of which none falls in the refined mesh's data
// area: the refined folder and every tile would be written without a datum. Called before
// the run writes anything; a run whose data reach the refined mesh goes on, even where a
// tile takes none.
void refuse_data_outside_refined_area(const Setup& s, const Refinement& r,
                                      const ObservedData& data);

// The name of the refined model in the output folder (its copy becomes the merged model).
std::string refined_model_name(const Setup& s);

// One line of a model file, as the refined model writes `value`.
std::string model_line(float value);

// Output step 1: the refined model, its copy and the refined mesh.
void write_refined_model(const Setup& s, const InversionFiles& f, const Refinement& r,
                         const std::vector<float>& SUSREF, RunLog& log);

// Fills and reports the tile boundaries.
void list_tile_boundaries(const Refinement& r, TileLayout& t, RunLog& log);

// Output steps 3 to 5: the refined data and topography, then every tile's mesh, data and
// topography with the iter_all lines, from the data read before the run wrote anything.
void write_data_and_tiles(const Setup& s, const InversionFiles& f, const Refinement& r,
                          const TileLayout& t, const TopographyGrid& g, const ObservedData& data,
                          RunLog& log);

}  // namespace ostrel::avocet

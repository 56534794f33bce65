// The topography steps of a run, on the writer's new mesh and its topography: the
// definition's topography (points of a column text file or a Geosoft database, or a grid
// file) gridded onto the mesh, the model's air cells nulled, and "topo.dat" written. Each
// returns 0, or -1 after its message, and adds its own progress texts.
#pragma once

#include <filesystem>

#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {

class GeosoftSession;

// Grids the topography file onto the new mesh (a Geosoft database read through `session`)
// and names the core columns it does not reach. A topography that lies wholly above or
// below the mesh is refused, except for the Corvex mesh, which hangs from it.
int grid_topography(inversion_writer& w, GeosoftSession* session);

// Sets the air cells of the new model to the null value.
int null_air_cells(inversion_writer& w);

// Writes "topo.dat" into the folder.
int write_topography(inversion_writer& w, const std::filesystem::path& folder);

}  // namespace ostrel::kestrel

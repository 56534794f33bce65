// The topography steps of a run, on the writer's new mesh and its topography: the
// definition's topography (points of a column text file or a Geosoft database, or a grid
// file) gridded onto the mesh, the model's air cells nulled, and "topo.dat" written. Each
// adds its own progress texts; a step that fails throws (shown_failure.h for a routine
// that has shown why itself).
#pragma once

#include <filesystem>

#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {

class GeosoftSession;

// Grids the topography file onto the new mesh (a Geosoft database read through `session`)
// and names the core columns it does not reach. A topography that lies wholly above or
// below the mesh is refused, except for the Corvex mesh, which hangs from it.
void grid_topography(inversion_writer& w, GeosoftSession* session);

// Sets the air cells of the new model to the null value.
void null_air_cells(inversion_writer& w);

// Writes "topo.dat" into the folder.
void write_topography(inversion_writer& w, const std::filesystem::path& folder);

}  // namespace ostrel::kestrel

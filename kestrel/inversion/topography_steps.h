// The topography steps of a run: gridding the topography (points of a column text file or
// a Geosoft database, or a grid file) onto the new mesh, nulling the model's air cells with the
// lift of the data to the ground, and writing "topo.dat".
#pragma once

#include <functional>
#include <vector>

#include "kestrel/topography/air_cells.h"
#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {

class GeosoftSession;

// What the topography steps take from the data half of a run.
struct topography_services {
  // Reads the topography points (x, y, elevation in mesh coordinates); returns 0, or -1
  // after its message. Empty: the definition's topography file is read as locations, a
  // Geosoft database (".gdb") through `session`, any other file as a column text file.
  std::function<int(std::vector<double>& xyz)> read_points;
  GeosoftSession* session = nullptr;
  // Lifts the data of a column that lie below its ground.
  column_lift lift_data;
};

// Puts the topography gridding and processing before the writer's grid_topography and
// process_topography steps, and fills an empty write_topography step; they work on the
// writer's new mesh and topography.
void add_topography_steps(inversion_writer& writer, const topography_services& services);

}  // namespace ostrel::kestrel

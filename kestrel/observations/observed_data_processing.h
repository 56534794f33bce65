// Placing the observed data of the definition on the new mesh: a point file is read and
// each point kept or dropped (no-data, outside the data region, outside the topography),
// based and scaled, snapped off the cell edges and set at its sensor height; gridded data
// are sampled at the cell centres. Each cell keeps the datum nearest its centre; every
// datum kept is also listed when more than one per cell may be written.
//
// The data region leaves out the padding cells of each side when padding is added.
#pragma once

#include <functional>
#include <vector>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/observations/observed_data.h"

namespace ostrel::kestrel {

class GeosoftSession;

// The ground the data are set on when the definition uses a topography file.
struct data_ground {
  // The topography at a point in mesh coordinates; below -1.0E30 outside the topography.
  std::function<double(double x, double y)> at_point;
  // The topography at each cell centre: ny rows of nx, south row first.
  const std::vector<float>* cell_grid = nullptr;
  // True when a point in mesh coordinates lies within the topography given, not on the
  // ground the ring round the mesh makes up; empty: everywhere.
  std::function<bool(double x, double y)> covered;
};

struct observed_data_inputs {
  const inversion_definition& d;
  int data_type_count = 1;
  const new_mesh& mesh;
  data_ground ground;
  point_transformer* transformer = nullptr;  // readies the working copy of the transform
  GeosoftSession* session = nullptr;         // for point data in a Geosoft database
};

// Returns true when the reading is a no-data value: below -1.0E30, or within 1 of -99999,
// 0.1 of -9999 or 0.01 of -999.
bool is_no_data(double reading);

// Fills `data` (sized here for the mesh). `readings` becomes the count the progress box
// reports: the data kept, or for point data listed for the selection the readings
// gathered. Returns 0; -1 after the data reader's own message (the readers of the data
// pages show their failures themselves). Any other failure throws OwnMessage "An error
// occurred while setting up the inversion data: " and the reason.
int process_inversion_data(const observed_data_inputs& inputs, placed_observations& data,
                           long long& readings, Prompt& prompt, Progress& progress);

// Lifts each datum (of the cells and of the list) that lies below 0.1 above the ground of
// its column, the top of the first cell below its air cells, to that height, adding the
// lift to the datum's rise. air_cells holds ny rows of nx counts, south row first.
void lift_data_to_ground(placed_observations& data, const new_mesh& mesh,
                         const std::vector<int>& air_cells);

}  // namespace ostrel::kestrel

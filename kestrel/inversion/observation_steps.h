// The observed-data steps of a run: the data of the definition read and placed on the new
// mesh, lifted above the ground once the model's air cells are known, and written as the
// observation file and its labelled ".ref" companion. Each adds its own progress texts.
#pragma once

#include <filesystem>

#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/observations/observed_data.h"
#include "kestrel/writer/inversion_folder_writer.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

class GeosoftSession;

// What the reading of the observed data takes beside the writer.
struct data_sources {
  // The definition of the run, whose data grids given as float GeoTIFFs stand for the
  // grids they are converted into while the data are read.
  inversion_definition& d;
  point_transformer* transformer = nullptr;  // receives the definition's point transform
  GeosoftSession* session = nullptr;         // for point data in a Geosoft database
};

// Reads the observed data and places them on the new mesh, on the ground of the writer's
// gridded topography when the definition has a topography file; messages name the user's
// files, never a converted grid. Says in the progress box how many data were read and
// what became of them. A failure throws: the conversion's of a data grid, or shown_failure
// after the placing's own message.
void read_observed_data(inversion_writer& w, const data_sources& sources,
                        placed_observations& data);

// Lifts every datum below the ground of its column (the top of the first cell under its air
// cells) to 0.1 above it; the Corvex method keeps its data where they were read.
void lift_observed_data(const inversion_writer& w, placed_observations& data);

// Writes the observation file into the folder and, when the data are labelled, its
// labelled twin (".ref", or in its place for a Corvex integration). Data that lie wholly
// below the mesh are refused first; a run that places no datum fails (a Failure naming
// what became of the points read) and leaves no file of an earlier run. A failure throws.
void write_observation_files(const inversion_writer& w, const placed_observations& data,
                             output_mode mode, const std::filesystem::path& folder);

}  // namespace ostrel::kestrel

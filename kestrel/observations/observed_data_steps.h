// The observed-data steps of an inversion run: reading and placing the data on the new
// mesh, lifting them above the ground once the topography is on the mesh, and writing
// the observation file and its labelled ".ref" companion. Installed into the writer's
// steps after the topography steps, whose gridded topography they use.
//
// The steps read the command's definition, new mesh and checked values when they run, not
// when they are installed: the checks that build the mesh run in between.
#pragma once

#include <functional>
#include <memory>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/coords/point_transform_definition.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/mesh/mesh_design.h"
#include "kestrel/observations/observed_data.h"
#include "kestrel/topography/mesh_topography.h"
#include "kestrel/writer/inversion_folder_writer.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// What the steps share during a run.
struct observed_data_run {
  placed_observations data;
  const mesh_topography* topography = nullptr;  // the run's topography once gridded
  // The ground at a point in mesh coordinates (below -1.0E30 outside the topography); when
  // empty, the gridded topography of the mesh nodes is interpolated.
  std::function<double(double x, double y)> ground_at;
  GeosoftSession* session = nullptr;
  // Shows the messages of the data processing while set, instead of the command's prompt.
  Prompt* prompt = nullptr;
  // The session of the run when its caller gave none, with its backend.
  std::unique_ptr<platform::GeosoftEnvironment> unavailable_geosoft;
  std::unique_ptr<GeosoftSession> own_session;
};

// What the steps read of the create command they serve; it outlives the steps.
struct observed_data_command {
  mesh_design& design;  // the current definition, the new mesh and the prompt
  const checked_values& checked;
  Progress& progress;
  point_transformer* transformer = nullptr;  // receives the definition's point transform
};

// Adds the steps to the command's steps: process_data, process_topography (after any
// topography processing already installed) and write_observations; the grid_topography
// step already installed is kept and its result remembered.
std::shared_ptr<observed_data_run> install_observed_data_steps(create_inversion_steps& steps,
                                                               const observed_data_command& command,
                                                               output_mode mode);

}  // namespace ostrel::kestrel

// The observed-data steps of an inversion run: reading and placing the data on the new
// mesh, lifting them above the ground once the topography is on the mesh, and writing
// the observation file and its labelled ".ref" companion. Installed into the writer's
// steps after the topography steps, whose gridded topography they use.
#pragma once

#include <functional>
#include <memory>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/datasources/geosoft_session.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/writer/observed_data.h"

namespace ostrel::kestrel {

// What the steps share during a run.
struct observed_data_run {
  placed_observations data;
  const mesh_topography* topography = nullptr;  // the run's topography once gridded
  // The ground at a point in mesh coordinates (below -1.0E30 outside the topography); when
  // empty, the gridded topography of the mesh nodes is interpolated.
  std::function<double(double x, double y)> ground_at;
  GeosoftSession* session = nullptr;
  // The session of the run when its caller gave none, with its backend.
  std::unique_ptr<platform::GeosoftEnvironment> unavailable_geosoft;
  std::unique_ptr<GeosoftSession> own_session;
};

// Adds the steps to the command's steps: process_data, process_topography (after any
// topography processing already installed) and write_observations; the grid_topography
// step already installed is kept and its result remembered.
std::shared_ptr<observed_data_run> install_observed_data_steps(create_command& command,
                                                               output_mode mode);

}  // namespace ostrel::kestrel

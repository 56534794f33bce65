// The vertical range of the new mesh against what it is to hold: a mesh that lies wholly
// above or below the topography, or wholly above the observed data, describes no part of
// the ground under the survey. Such a run is refused with one sentence that gives both
// ranges, before the files that would describe it are written.
#pragma once

#include <string>
#include <vector>

#include "kestrel/mesh/new_mesh.h"
#include "kestrel/observations/observed_data.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// Returns why the topography on the mesh lies wholly above it (more than its top cell's
// height above the top node) or wholly below its bottom node, or empty when some of it lies
// within them.
std::string topography_outside_mesh(const new_mesh& mesh, const mesh_topography& topography);

// Returns why every datum to be written lies below the mesh's bottom node, or empty. Data
// above the mesh are no fault: airborne readings lie above the ground.
std::string data_below_mesh(const new_mesh& mesh, const placed_observations& data);

}  // namespace ostrel::kestrel

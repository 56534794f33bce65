// The vertical range of the new mesh against what it is to hold: a mesh that lies wholly
// above or below the topography, or wholly above the observed data, describes no part of
// the ground under the survey. Such a run is refused with one sentence that gives both
// ranges (an OwnMessage, shown as it is), before the files that would describe it are
// written.
#pragma once

#include "common/error_message.h"
#include "kestrel/mesh/new_mesh.h"
#include "kestrel/observations/observed_data.h"
#include "kestrel/topography/mesh_topography.h"

namespace ostrel::kestrel {

// Throws OwnMessage saying why when the topography on the mesh lies wholly above it (more than
// its top cell's height above the top node) or wholly below its bottom node.
void check_topography_in_mesh(const new_mesh& mesh, const mesh_topography& topography);

// Throws OwnMessage saying why when every datum to be written lies below the mesh's bottom
// node. Data above the mesh are no fault: airborne readings lie above the ground.
void check_data_in_mesh(const new_mesh& mesh, const placed_observations& data);

}  // namespace ostrel::kestrel

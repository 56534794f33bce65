// The records behind a mesh tab, wired into one mesh_design, with no test framework: for
// the mesh tests, the tab's arrows and the mesh benchmark.
#pragma once

#include "common/recording_prompt.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/mesh/mesh_design.h"

namespace ostrel::kestrel::test {

struct MeshDesignRecords {
  inversion_definition current;
  inversion_mesh existing;
  mesh_tab_texts boxes;
  mesh_design_state state;
  RecordingPrompt prompt;
  mesh_design design{current, existing, boxes, state, prompt};
};

}  // namespace ostrel::kestrel::test

// The two "Set Limits" buttons of the Mesh tab: the mesh ranges of the definition taken
// from the extent of the observed data (Index 0) or of the topography (Index 1).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/progress.h"
#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/inversion/definition_checks.h"

namespace ostrel::kestrel {

struct mesh_limits_request {
  // The loaded copy, whose mesh ranges are set, and the current copy, whose data files
  // and columns are read (and checked) and which takes the loaded ranges at the end.
  inversion_definition& loaded;
  inversion_definition& current;
  const definition_box_texts& boxes;
  check_services services;
  // The window's part at the end (the Mesh tab reloaded from the loaded ranges); when
  // empty the loaded ranges, sizes and counts of x, y and z are copied into the current
  // copy.
  std::function<void()> load_mesh_group;
};

// What the observed data leave for the window: the regional field (the mean of the data)
// and its text, "0.0".
struct mesh_limits_result {
  std::optional<double> regional_field;
  std::string regional_field_text;
};

// Runs the button of Index. Returns 0, or -1 after a message ("There was an error reading
// the grid file", "There was an error calculating the grid file statistics", the checks'
// and the reader's own, or "An error occured while setting the limits: " and the reason);
// -1 without a message when the file holds no point.
int Command_set_limits_from_file_Click(int Index, mesh_limits_request& request,
                                       mesh_limits_result& result, Prompt& prompt,
                                       Progress& progress);

}  // namespace ostrel::kestrel

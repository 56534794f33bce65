// What the writers of an inversion folder share: the values that the definition checks
// derive, the output mode of the command, and the few run values built from them.
#pragma once

#include <array>
#include <string>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// The output modes of the create command, in the order of what they leave out.
enum class output_mode : int {
  create = 0,               // "Create Inversion": everything
  update = 1,               // "Update Parameters"
  variation = 2,            // "Generate Variation"
  variation_with_data = 3,  // ... with "Update Data Files"
};

// Values the definition checks derive for the writers.
struct checked_values {
  bool reference_model_used = false;  // a reference model other than "null" is set
  bool bounds_model_used = false;     // a bounds model is set
  bool rock_model_used = false;       // a rock property file serves the reference or bounds
  // Number of data types: 1, or for the Corvex method the leading codes of 0 or more.
  int data_type_count = 1;
  // Per Corvex data type: its short name and sensitivity file name.
  std::array<std::string, 6> data_type_names;
  std::array<std::string, 6> sensitivity_files;
};

// One run of the writers.
struct inversion_run {
  const inversion_definition& d;
  const checked_values& checked;
  kestrel::output_mode output_mode = kestrel::output_mode::create;
  int nx = 0, ny = 0, nz = 0;  // cell counts of the new mesh
  // " " and the thread count for the V5 methods once their sensitivity inputs are written.
  std::string thread_suffix;

  // Returns "..\" in a variation run, whose inputs name files of the parent folder.
  std::string parent_prefix() const { return output_mode >= output_mode::variation ? "..\\" : ""; }
  bool writes_sensitivity() const { return output_mode < output_mode::variation; }
};

}  // namespace ostrel::kestrel

// The model files that the writer fixtures' definitions name (tests/data/kestrel/writer),
// as a user would give them for those definitions' mesh of 2 x 2 x 2 cells, and that mesh.
#pragma once

#include <string>
#include <string_view>

#include "support/test_support.h"

namespace ostrel::test {

// The text of the model file `name`: a value a cell, the weights of the cells and of the
// faces between them for the weighting model "weights.dat" (8 + 4 + 4 + 4), and one line for
// a rock property table, which is no model of the mesh.
inline std::string writer_fixture_model(std::string_view name) {
  const int values = name == "weights.dat" ? 20 : name == "rocks.txt" ? 1 : 8;
  std::string text;
  for (int i = 0; i < values; ++i) text += " 1.00000E+00\r\n";
  return text;
}

// The mesh file that a Create writes for every writer fixture: what an update or a variation
// of one builds on.
inline std::string writer_fixture_mesh() {
  return read_file(data_path("kestrel/writer/mag_v3/expected/mesh"));
}

}  // namespace ostrel::test

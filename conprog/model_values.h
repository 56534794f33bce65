// The model on a utility mesh: one 32-bit value a cell, held in model-file order (z
// fastest from the top, then x west to east, then y south to north), read in free format
// and written one value a line in the 14-column exponent form (" -0.100000E+01").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conprog/program.h"
#include "conprog/utility_mesh.h"

namespace ostrel::conprog {

// Returns the place of cell (i, j, k) in the model, cells counted from 1.
inline std::size_t cell_index(const UtilityMesh& mesh, int i, int j, int k) {
  return (static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(mesh.NX) +
          static_cast<std::size_t>(i - 1)) *
             static_cast<std::size_t>(mesh.NZ) +
         static_cast<std::size_t>(k - 1);
}

// Returns NX × NY × NZ, stopping as a failed allocation of the model when no array can
// hold that many values: with " error allocating sus" where the program reports its own
// allocation failures.
std::size_t model_cells(const UtilityMesh& mesh, AllocationMessages messages);

// Reads the model file into `values` (already sized) with one free-format read. Throws
// Failure.
void read_model(const std::string& name, std::span<float> values);

// Reads `count` values of the model file into `values`, which is sized as the values are
// read: a count far beyond what the file holds ends at its end, not at an allocation. A
// failed allocation stops as model_cells does. Throws Failure.
void read_model(const std::string& name, std::vector<float>& values, std::size_t count,
                AllocationMessages messages);

// Writes, one line a cell in model-file order, the cells of `box`, each cell as
// `values_per_cell` values of the model side by side. Replaces an existing file.
void write_model(const std::string& name, std::span<const float> values, const UtilityMesh& mesh,
                 const CellBox& box, int values_per_cell = 1);

// Sets every cell of the box to `value`.
void set_box(std::span<float> values, const UtilityMesh& mesh, const CellBox& box, float value);

// Returns true for a density model: the name holds ".den" or ".DEN".
bool is_density_model(std::string_view model_name);

// Returns the value that Sparrow or Linnet gives a nulled cell of the model.
float model_null_value(std::string_view model_name, Program program);

}  // namespace ostrel::conprog

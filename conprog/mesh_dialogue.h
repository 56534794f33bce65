// The parts of the dialogue that the programs share, with each program's variant: the
// banner and mesh at the start, and the report of the box.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "conprog/program.h"
#include "conprog/utility_mesh.h"

namespace ostrel::conprog {

class Console;

struct OpenedMesh {
  std::string name;
  UtilityMesh mesh;
  std::vector<float> SUS;  // the model, sized when it is read (read_model)
};

// Sparrow and Petrel stop with their own message when an array cannot be had.
AllocationMessages allocation_messages(Program program);

// Writes the banner and an empty line, takes the mesh name from argument 1 or the console,
// reads the mesh, checks that a model of its cells can be indexed and reports the whole
// mesh.
OpenedMesh open_mesh(Console& console, std::span<const char* const> banner, Program program);

// The input and output model of Sparrow and Linnet.
struct ModelNames {
  std::string model, output;
};

// Takes the input model from argument 2 or the console, checks it, and takes the output
// model from argument 3 or the console (get_output_name), which may replace neither input.
ModelNames get_model_names(Console& console, const std::string& mesh_name,
                           std::string_view output_prompt);

// Reports the whole mesh under the program's heading: " total mesh limits: " between
// empty lines (Sparrow, Linnet), or " original limits of full mesh" and an empty line
// after the ranges (Petrel, Dunlin).
void report_mesh(Console& console, const UtilityMesh& mesh, Program program);

// Reports the box worked on: " region to be nulled: " between empty lines (Sparrow,
// Linnet), or " total limits of extracted mesh" (Petrel, Dunlin).
void report_box(Console& console, const UtilityMesh& mesh, const CellBox& box, Program program);

}  // namespace ostrel::conprog

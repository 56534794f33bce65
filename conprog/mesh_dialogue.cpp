/*
 * Runs the opening that the mesh utilities share and reports the mesh and box, choosing texts and
 * allocation behaviour from the Program value. open_mesh writes the banner, takes argument 1 as
 * the mesh name, reads the mesh and checks its cell count before reporting it. get_model_names
 * then takes arguments 2 and 3.
 */
#include "conprog/mesh_dialogue.h"

#include "conprog/console.h"
#include "conprog/model_values.h"

namespace ostrel::conprog {
namespace {

bool nulls_a_box(Program program) {
  // Sparrow and Linnet null a box and get the nulling headings; every other program gets the
  // extraction headings.
  return program == Program::Sparrow || program == Program::Linnet;
}

}  // namespace

AllocationMessages allocation_messages(Program program) {
  // Sparrow and Petrel stop with " error allocating sus"; the others let the platform's allocation
  // error through.
  return program == Program::Sparrow || program == Program::Petrel ? AllocationMessages::Own
                                                                   : AllocationMessages::Platform;
}

OpenedMesh open_mesh(Console& console, std::span<const char* const> banner, Program program) {
  for (const char* line : banner) console.line(line);
  console.empty_line();
  OpenedMesh opened;
  opened.name = get_file_name(console, 1, " Enter name of mesh file : ");
  check_input_name(opened.name);
  opened.mesh = read_mesh(opened.name, allocation_messages(program));
  // The count returned is discarded; the call runs only for its check, before anything is
  // reported.
  model_cells(opened.mesh, allocation_messages(program));  // an impossible model stops here
  report_mesh(console, opened.mesh, program);
  return opened;
}

ModelNames get_model_names(Console& console, const std::string& mesh_name,
                           std::string_view output_prompt) {
  ModelNames names;
  names.model = get_file_name(console, 2, " Enter the name of the model file : ");
  // The model is checked before the output is asked for, so a missing input stops the run before
  // any overwrite question.
  check_input_name(names.model);
  names.output = get_output_name(console, 3, output_prompt, {mesh_name, names.model});
  return names;
}

void report_mesh(Console& console, const UtilityMesh& mesh, Program program) {
  if (nulls_a_box(program)) {
    console.empty_line();
    console.line(" total mesh limits: ");
    console.empty_line();
    print_mesh_ranges(console, mesh, whole_mesh(mesh));
  } else {
    console.line(" original limits of full mesh");
    print_mesh_ranges(console, mesh, whole_mesh(mesh));
    console.empty_line();
  }
}

void report_box(Console& console, const UtilityMesh& mesh, const CellBox& box, Program program) {
  if (nulls_a_box(program)) {
    console.empty_line();
    console.line(" region to be nulled: ");
    console.empty_line();
  } else {
    console.line(" total limits of extracted mesh");
  }
  // Both headings are followed by the same ranges of the box.
  print_mesh_ranges(console, mesh, box);
}

}  // namespace ostrel::conprog

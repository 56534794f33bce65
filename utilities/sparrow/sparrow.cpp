/*
 * Gathers a mesh, the input and output model names and a cell box through the console, then nulls
 * that box and writes the model. Inside run the steps go in order: open the mesh, get the names,
 * ask for and report the box, hold the output folder, then null.
 */
#include "sparrow/sparrow.h"

#include "conprog/box_limits.h"
#include "conprog/console.h"
#include "conprog/mesh_dialogue.h"
#include "conprog/model_values.h"

namespace ostrel::sparrow {

using namespace conprog;

namespace {

// Banner lines handed to open_mesh.
constexpr const char* kBanner[] = {
    " This program reads a UBC mesh and model file",
    " and nulls out a region specified by the user",
    " Command line usage is : ",
    " Sparrow mesh susin susout ixmin ixmax iymin iymax izmin izmax",
};

}  // namespace

void NULLMODEL(const UtilityMesh& mesh, const std::string& model_name, bool density,
               std::vector<float>& SUS, const CellBox& box, const std::string& output_name) {
  const float null_value = density ? 0.0f : -1.0f;
  read_model(model_name, SUS, mesh.cell_count(), AllocationMessages::Own);
  set_box(SUS, mesh, box, null_value);
  // The output covers the whole mesh, not only the box.
  write_model(output_name, SUS, mesh, whole_mesh(mesh));
}

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Console console(options.arguments, in, out);
  // The dialogue runs inside run_dialogue, whose result is returned as the exit status.
  return run_dialogue(console, err, [&] {
    auto [mesh_name, mesh, SUS] = open_mesh(console, kBanner, Program::Sparrow);

    const auto [model_name, output_name] =
        get_model_names(console, mesh_name, " Enter the name of the output file : ");
    const CellBox box = ask_cell_limits(console, mesh, 4, kNullBoxPrompts, Program::Sparrow);

    report_box(console, mesh, box, Program::Sparrow);
    hold_output_folders(console, {folder_of_output(output_name)});
    NULLMODEL(mesh, model_name, is_density_model(model_name), SUS, box, output_name);
  });
}

}  // namespace ostrel::sparrow

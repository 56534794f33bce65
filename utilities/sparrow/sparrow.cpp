#include "sparrow/sparrow.h"

#include "meshbox/box_limits.h"
#include "meshbox/console.h"
#include "meshbox/model_values.h"

namespace ostrel::sparrow {

using namespace meshbox;

namespace {

constexpr const char* kBanner[] = {
    " This program reads a UBC mesh and model file",
    " and nulls out a region specified by the user",
    " Command line usage is : ",
    " Sparrow mesh susin susout ixmin ixmax iymin iymax izmin izmax",
};

constexpr AxisPrompts kLimitPrompts = {
    " Enter x limits of volume to null : ",
    " Enter y limits of volume to null : ",
    " Enter z limits of volume to null : ",
};

}  // namespace

void NULLMODEL(const UtilityMesh& mesh, const std::string& model_name, bool density, std::vector<float>& SUS,
               const CellBox& box, const std::string& output_name) {
  const float null_value = density ? 0.0f : -1.0f;
  read_model(model_name, SUS);
  set_box(SUS, mesh, box, null_value);
  write_model(output_name, SUS, mesh, whole_mesh(mesh));
}

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Console console(options.arguments, in, out);
  return run_dialogue(console, err, [&] {
    for (const char* line : kBanner) console.line(line);
    console.empty_line();

    const std::string mesh_name = get_file_name(console, 1, " Enter name of mesh file : ");
    check_input_name(mesh_name);
    const UtilityMesh mesh = read_mesh(mesh_name, AllocationMessages::Own);
    std::vector<float> SUS = allocate_model(mesh, AllocationMessages::Own);
    console.empty_line();
    console.line(" total mesh limits: ");
    console.empty_line();
    print_mesh_ranges(console, mesh, whole_mesh(mesh));

    const std::string model_name = get_file_name(console, 2, " Enter the name of the model file : ");
    check_input_name(model_name);
    const bool density = is_density_model(model_name);
    const std::string output_name =
        get_output_name(console, 3, " Enter the name of the output file : ", {mesh_name, model_name});
    const CellBox box = ask_cell_limits(console, mesh, 4, kLimitPrompts, Program::Sparrow);

    console.empty_line();
    console.line(" region to be nulled: ");
    console.empty_line();
    print_mesh_ranges(console, mesh, box);
    NULLMODEL(mesh, model_name, density, SUS, box, output_name);
  });
}

}  // namespace ostrel::sparrow

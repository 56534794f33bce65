#include "linnet/linnet.h"

#include "meshbox/console.h"
#include "meshbox/model_values.h"

namespace ostrel::linnet {

using namespace meshbox;

namespace {

constexpr const char* kBanner[] = {
    " This program reads a UBC mesh and model file",
    " and nulls out a region specified by the user",
    " Command line usage is : ",
    " Sparrow mesh susin susout xmin xmax ymin ymax zmin zmax",
};

constexpr AxisPrompts kLimitPrompts = {
    " Enter x limits of volume to null : ",
    " Enter y limits of volume to null : ",
    " Enter z limits of volume to null : ",
};

}  // namespace

CellBox cells_in_box(const UtilityMesh& mesh, const CoordinateBox& box) {
  CellBox cells{1, mesh.NX, 1, mesh.NY, 1, mesh.NZ};
  // First cell whose east edge lies east of the minimum, last whose west edge lies west
  // of the maximum; the bounds keep the searches inside the mesh whatever the widths.
  while (cells.IXS < mesh.NX && mesh.xnode(cells.IXS + 1) <= box.XS) ++cells.IXS;
  while (cells.IXE > 1 && mesh.xnode(cells.IXE) >= box.XE) --cells.IXE;
  while (cells.IYS < mesh.NY && mesh.ynode(cells.IYS + 1) <= box.YS) ++cells.IYS;
  while (cells.IYE > 1 && mesh.ynode(cells.IYE) >= box.YE) --cells.IYE;
  // z counts down from the top: first cell whose bottom lies below the upper face, last
  // whose top lies above the lower face.
  while (cells.IZS < mesh.NZ && mesh.znode(cells.IZS + 1) >= box.ZE) ++cells.IZS;
  while (cells.IZE > 1 && mesh.znode(cells.IZE) <= box.ZS) --cells.IZE;
  return cells;
}

int run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  Console console(options.arguments, in, out);
  return run_dialogue(console, err, [&] {
    for (const char* line : kBanner) console.line(line);
    console.empty_line();

    const std::string mesh_name = get_file_name(console, 1, " Enter name of mesh file : ");
    check_input_name(mesh_name);
    const UtilityMesh mesh = read_mesh(mesh_name, AllocationMessages::Platform);
    std::vector<float> SUS = allocate_model(mesh, AllocationMessages::Platform);
    console.empty_line();
    console.line(" total mesh limits: ");
    console.empty_line();
    print_mesh_ranges(console, mesh, whole_mesh(mesh));

    const std::string model_name = get_file_name(console, 2, " Enter the name of the model file : ");
    check_input_name(model_name);
    const bool density = is_density_model(model_name);
    const std::string output_name =
        get_output_name(console, 3, " Enter name of output susceptability file : ", {mesh_name, model_name});
    const CoordinateBox box = ask_coordinate_limits(console, mesh, 4, kLimitPrompts);

    const CellBox cells = cells_in_box(mesh, box);
    console.empty_line();
    console.line(" region to be nulled: ");
    console.empty_line();
    print_mesh_ranges(console, mesh, cells);

    const float null_value = model_null_value(model_name, Program::Linnet);
    if (density)
      console.line(" model is not mag");
    else
      console.record(fortio::FreeRecord().text(" model is mag").number(null_value));

    read_model(model_name, SUS);
    set_box(SUS, mesh, cells, null_value);
    write_model(output_name, SUS, mesh, whole_mesh(mesh));
  });
}

}  // namespace ostrel::linnet

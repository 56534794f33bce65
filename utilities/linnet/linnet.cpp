#include "linnet/linnet.h"

#include "conprog/console.h"
#include "conprog/mesh_dialogue.h"
#include "conprog/model_values.h"

namespace ostrel::linnet {

using namespace conprog;

namespace {

constexpr const char* kBanner[] = {
    " This program reads a UBC mesh and model file",
    " and nulls out a region specified by the user",
    " Command line usage is : ",
    " Sparrow mesh susin susout xmin xmax ymin ymax zmin zmax",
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
    auto [mesh_name, mesh, SUS] = open_mesh(console, kBanner, Program::Linnet);

    const auto [model_name, output_name] =
        get_model_names(console, mesh_name, " Enter name of output susceptability file : ");
    const CoordinateBox box = ask_coordinate_limits(console, mesh, 4, kNullBoxPrompts);

    const CellBox cells = cells_in_box(mesh, box);
    report_box(console, mesh, cells, Program::Linnet);

    const float null_value = model_null_value(model_name, Program::Linnet);
    if (is_density_model(model_name))
      console.line(" model is not mag");
    else
      console.record(fortio::FreeRecord().text(" model is mag").number(null_value));

    hold_output_folders(console, {folder_of_output(output_name)});
    read_model(model_name, SUS, mesh.cell_count(), AllocationMessages::Platform);
    set_box(SUS, mesh, cells, null_value);
    write_model(output_name, SUS, mesh, whole_mesh(mesh));
  });
}

}  // namespace ostrel::linnet

/*
 * Tests the gridded topography and the placed data against the mesh's z nodes, taking the first
 * node as the top and the last as the bottom. Each check returns quietly when there is nothing to
 * compare, and otherwise throws an OwnMessage whose elevations are shown to one decimal.
 */
#include "kestrel/inversion/vertical_range.h"

#include <algorithm>
#include <limits>

#include "common/error_message.h"
#include "common/number_format.h"

namespace ostrel::kestrel {
namespace {

std::string elevation(double z) { return format_number(z, "0.0"); }

}  // namespace

void check_topography_in_mesh(const new_mesh& mesh, const mesh_topography& topography) {
  const auto& cells = topography.cell_grid;
  if (cells.empty() || mesh.z_nodes.empty()) return;
  const auto [low, high] = std::minmax_element(cells.begin(), cells.end());
  const double top = mesh.z_nodes.front(), bottom = mesh.z_nodes.back();
  // Ground a part of a cell above the top is ground the top cell holds, as discretised.
  const double top_cell = mesh.z_nodes.size() > 1 ? top - mesh.z_nodes[1] : 0.0;
  if (*low > top + top_cell)
    throw OwnMessage("The topography lies wholly above the mesh: its lowest point is " +
                     elevation(*low) + " and the top of the mesh " + elevation(top) +
                     "; set the Z Range of the mesh to hold the topography");
  // Strict: ground whose highest point sits exactly on the bottom node passes.
  if (*high < bottom)
    throw OwnMessage("The topography lies wholly below the mesh: its highest point is " +
                     elevation(*high) + " and the bottom of the mesh " + elevation(bottom) +
                     "; set the Z Range of the mesh to hold the topography");
}

void check_data_in_mesh(const new_mesh& mesh, const placed_observations& data) {
  if (mesh.z_nodes.empty()) return;
  double highest = -std::numeric_limits<double>::infinity();
  bool any = false;
  // Cells whose count is 0 hold no datum and are skipped; every listed datum counts.
  for (const cell_datum& cell : data.cells)
    if (cell.count > 0) {
      highest = std::max(highest, static_cast<double>(cell.z));
      any = true;
    }
  for (std::size_t i = 0; i < data.list.size(); ++i) {
    highest = std::max(highest, data.list.z(i));
    any = true;
  }
  const double bottom = mesh.z_nodes.back();
  // With no datum there is nothing to refuse; with a bottom of -2000, a highest datum at -2100 is
  // refused and one at -2000 passes.
  if (!any || !(highest < bottom)) return;
  throw OwnMessage("The observed data lie wholly below the mesh: the highest datum is at " +
                   elevation(highest) + " and the bottom of the mesh at " + elevation(bottom) +
                   "; set the Z Range of the mesh to hold the data");
}

}  // namespace ostrel::kestrel

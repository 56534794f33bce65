#include "conprog/box_limits.h"

#include <algorithm>
#include <optional>
#include <string>

#include "conprog/console.h"
#include "fortio/list_reader.h"

namespace ostrel::conprog {
namespace {

constexpr const char* kAxisNames[] = {"x", "y", "z"};

std::string invalid_message(int axis) {
  return std::string(" ") + kAxisNames[axis] + " limits are invalid";
}
std::string minimum_message(int axis) {
  return std::string(" minimum ") + kAxisNames[axis] + " is larger than mesh " + kAxisNames[axis] +
         " limit";
}
std::string maximum_message(int axis) {
  return std::string(" maximum ") + kAxisNames[axis] + " is smaller than mesh " + kAxisNames[axis] +
         " limit";
}

// Reads one number in free format from a command-line argument.
template <typename T>
T read_argument(const Console& console, int position, int axis) {
  const std::string& text = console.argument(position);
  fortio::BufferLines lines(text);
  fortio::ListReader reader(lines);
  T value{};
  try {
    reader.read_values(value);
  } catch (const fortio::ReadError& error) {
    throw Failure("cannot read the " + std::string(kAxisNames[axis]) + " limits from argument " +
                  std::to_string(position) + ": " + error.what());
  }
  return value;
}

// Reads one axis's pair of limits; returns whether they came from the command line.
template <typename T>
bool read_axis(Console& console, int position, int axis, std::string_view prompt, T& low, T& high) {
  if (console.has_argument(position + 1)) {
    low = read_argument<T>(console, position, axis);
    high = read_argument<T>(console, position + 1, axis);
    return true;
  }
  console.empty_line();
  console.prompt(prompt);
  try {
    console.reader().read_values(low, high);
  } catch (const fortio::ReadError& error) {
    throw Failure("cannot read the " + std::string(kAxisNames[axis]) +
                  " limits from the console: " + error.what());
  }
  return false;
}

// The dialogue of one axis: read, stop when invalid, warn and ask again while `warning`
// finds a limit beyond the mesh.
template <typename T, typename Check>
void ask_axis(Console& console, int position, int axis, std::string_view prompt, T& low, T& high,
              Check warning) {
  for (;;) {
    const bool from_arguments = read_axis(console, position, axis, prompt, low, high);
    if (!(low < high)) throw Stop(invalid_message(axis));
    const std::optional<std::string> message = warning(low, high);
    if (!message) return;
    if (from_arguments) throw Stop(*message);
    console.line(*message);
  }
}

}  // namespace

CellBox ask_cell_limits(Console& console, const UtilityMesh& mesh, int first_position,
                        const AxisPrompts& prompts, Program program) {
  const bool petrel = program == Program::Petrel;
  const std::int32_t counts[] = {mesh.NX, mesh.NY, mesh.NZ};
  std::int32_t limits[3][2];
  for (int axis = 0; axis < 3; ++axis) {
    const std::int32_t n = counts[axis];
    ask_axis(console, first_position + 2 * axis, axis, prompts[static_cast<std::size_t>(axis)],
             limits[axis][0], limits[axis][1],
             [&](std::int32_t low, std::int32_t high) -> std::optional<std::string> {
               if (axis == 2 && petrel) {  // Petrel's z limits must lie inside the mesh
                 if (low < 1) return minimum_message(axis);
                 if (high > n) return maximum_message(axis);
                 return std::nullopt;
               }
               if (low > n) return minimum_message(axis);
               // Sparrow keeps a y maximum of 1 out as well.
               const std::int32_t lowest_maximum = (axis == 1 && !petrel) ? 2 : 1;
               if (high < lowest_maximum) return maximum_message(axis);
               return std::nullopt;
             });
    limits[axis][0] = std::max(limits[axis][0], std::int32_t{1});
    limits[axis][1] = std::min(limits[axis][1], n);
  }
  return {limits[0][0], limits[0][1], limits[1][0], limits[1][1], limits[2][0], limits[2][1]};
}

CoordinateBox ask_coordinate_limits(Console& console, const UtilityMesh& mesh, int first_position,
                                    const AxisPrompts& prompts) {
  CoordinateBox box;
  double* limits[3][2] = {{&box.XS, &box.XE}, {&box.YS, &box.YE}, {&box.ZS, &box.ZE}};
  // A minimum must lie west of the last column's west edge (south of the last row's
  // south edge); a maximum east of the mesh's west edge. In z a minimum must lie below
  // the top and a maximum at or above the top of the bottom layer.
  const double last_west = mesh.xnode(mesh.NX), first_west = mesh.xnode(1);
  const double last_south = mesh.ynode(mesh.NY), first_south = mesh.ynode(1);
  const double top = mesh.znode(1), bottom_layer_top = mesh.znode(mesh.NZ);
  for (int axis = 0; axis < 3; ++axis) {
    ask_axis(console, first_position + 2 * axis, axis, prompts[static_cast<std::size_t>(axis)],
             *limits[axis][0], *limits[axis][1],
             [&](double low, double high) -> std::optional<std::string> {
               switch (axis) {
                 case 0:
                   if (low > last_west) return minimum_message(axis);
                   if (high <= first_west) return maximum_message(axis);
                   break;
                 case 1:
                   if (low > last_south) return minimum_message(axis);
                   if (high <= first_south) return maximum_message(axis);
                   break;
                 default:
                   if (low >= top) return minimum_message(axis);
                   if (high < bottom_layer_top) return maximum_message(axis);
               }
               return std::nullopt;
             });
  }
  return box;
}

void check_coordinate_window(const UtilityMesh& mesh, const CoordinateBox& box) {
  const struct {
    double low, high, first, last;
  } axes[] = {{box.XS, box.XE, mesh.xnode(1), mesh.xnode(mesh.NX + 1)},
              {box.YS, box.YE, mesh.ynode(1), mesh.ynode(mesh.NY + 1)}};
  for (int axis = 0; axis < 2; ++axis) {
    const auto& a = axes[axis];
    if (!(a.high > a.low)) throw Stop(invalid_message(axis));
    if (a.low > a.last) throw Stop(minimum_message(axis));
    if (a.high < a.first) throw Stop(maximum_message(axis));
  }
}

}  // namespace ostrel::conprog

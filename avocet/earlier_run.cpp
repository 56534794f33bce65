#include "avocet/earlier_run.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "avocet/input_files.h"
#include "avocet/mesh_refinement.h"
#include "avocet/refined_output.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "avocet/tile_layout.h"
#include "conprog/file_names.h"
#include "fileio/file_error.h"
#include "fileio/run_files.h"
#include "ubc/mesh_file_reader.h"

namespace ostrel::avocet {
namespace {

namespace fs = std::filesystem;

// The name of every tile of the layout.
std::set<std::string> tiles_of(const TileLayout& t) {
  std::set<std::string> names;
  for (int i = 1; i <= t.x.count; ++i)
    for (int j = 1; j <= t.y.count; ++j) names.insert(tile_folder_name(i, j));
  return names;
}

// Returns the tile that an entry of the output folder belongs to by its name: "tile0102"
// for the folder "tile0102" and for its scripts "tile0102.bat" and "tile0102.sh"; empty for
// any other name.
std::string tile_of(const std::string& name) {
  constexpr std::size_t tile_length = 8;  // "tile" and two numbers of two digits
  if (name.size() < tile_length || name.compare(0, 4, "tile") != 0) return {};
  if (!std::all_of(name.begin() + 4, name.begin() + tile_length,
                   [](unsigned char c) { return std::isdigit(c) != 0; }))
    return {};
  const std::string rest = name.substr(tile_length);
  return rest.empty() || rest == ".bat" || rest == ".sh" ? name.substr(0, tile_length)
                                                         : std::string();
}

// The tiles of the output folder: those whose name a folder or script carries.
std::set<std::string> tiles_in(const fs::path& folder) {
  std::set<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string tile = tile_of(name);
    if (!tile.empty()) found.insert(tile);
  }
  if (error) throw FileError("read the folder", folder, error.value());
  return found;
}

// "12 x 10 x 6 cells".
std::string cells_of(const ubc::Mesh& m) {
  return std::to_string(m.nx()) + " x " + std::to_string(m.ny()) + " x " + std::to_string(m.nz()) +
         " cells";
}

// How the mesh file on disk differs from `mesh`; empty when it is that mesh.
std::string mesh_difference(const fs::path& path, const Mesh3& mesh) {
  const std::string name = path.string();
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return name + " is not there";
  ubc::Mesh there;
  try {
    there = ubc::read_mesh_file_64(path, name);
  } catch (const std::exception& unreadable) {
    return unreadable.what();
  }
  const ubc::Mesh wanted = mesh_file_of(mesh);
  if (cells_of(there) != cells_of(wanted))
    return name + " has " + cells_of(there) + ", this setup gives " + cells_of(wanted);
  if (there != wanted) return name + " is not the mesh this setup gives (its origin or widths)";
  return {};
}

// Adds to `differences` how the mesh file on disk differs from `mesh`, if it does.
void compare_mesh(const fs::path& path, const Mesh3& mesh, std::vector<std::string>& differences) {
  if (std::string difference = mesh_difference(path, mesh); !difference.empty())
    differences.push_back(std::move(difference));
}

// The models a tile's inversion writes, magnetic and gravity: either kind is a result.
constexpr const char* kInvertedModels[] = {"maginv3d.sus", "gzinv3d.den"};

bool holds_inverted_model(const fs::path& tile) {
  std::error_code error;
  return std::any_of(
      std::begin(kInvertedModels), std::end(kInvertedModels),
      [&](const char* model) { return fs::exists(fs::symlink_status(tile / model, error)); });
}

// "tile0101.earlier", or the first of "tile0101.earlier2", "tile0101.earlier3", ... that
// the folder does not hold.
fs::path set_aside_name(const fs::path& tile) {
  const std::string base = tile.filename().string() + ".earlier";
  for (int n = 1;; ++n) {
    const fs::path name = tile.parent_path() / (n == 1 ? base : base + std::to_string(n));
    std::error_code error;
    if (!fs::exists(fs::symlink_status(name, error))) return name;
  }
}

bool is_plain_name(const fs::path& name) {
  return !name.empty() && name == name.filename() && name != "." && name != "..";
}

}  // namespace

void check_tiles_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                            const TileLayout& t) {
  const fs::path folder = conprog::native_path(s.DATAD);
  const fs::path mesh_name = conprog::native_path(f.MESHF);
  std::vector<std::string> differences;
  compare_mesh(folder / mesh_name, r.ref, differences);
  for (int i = 1; i <= t.x.count; ++i)
    for (int j = 1; j <= t.y.count; ++j) {
      const fs::path tile = folder / tile_folder_name(i, j);
      std::error_code error;
      if (!fs::is_directory(tile, error))
        differences.push_back(tile.string() + " is not there");
      else
        compare_mesh(tile / mesh_name, tile_mesh(s, r, t, i, j), differences);
    }
  if (differences.empty()) return;
  std::string message = " cannot update the tiles: " + differences.front();
  if (const std::size_t more = differences.size() - 1; more > 0)
    message +=
        " (and " + std::to_string(more) + (more == 1 ? " more difference)" : " more differences)");
  throw Stop(message + "; run without -update to write them anew");
}

void name_other_tiles(const Setup& s, const TileLayout& t, RunLog& log) {
  const std::set<std::string> ours = tiles_of(t);
  std::string others;
  for (const std::string& tile : tiles_in(conprog::native_path(s.DATAD)))
    if (!ours.contains(tile)) others += " " + tile;
  if (!others.empty())
    log.both(
        " tiles of an earlier layout are left as they were; iter_all.bat and iter_all.sh do not "
        "call them:" +
        others);
}

int set_aside_parted_tiles(const Setup& s, const InversionFiles& f, const Refinement& r,
                           const TileLayout& t, RunLog& log) {
  const fs::path folder = conprog::native_path(s.DATAD);
  const fs::path mesh_name = conprog::native_path(f.MESHF);
  std::string set_aside;
  int count = 0;
  for (int i = 1; i <= t.x.count; ++i)
    for (int j = 1; j <= t.y.count; ++j) {
      const fs::path tile = folder / tile_folder_name(i, j);
      std::error_code error;
      if (!fs::is_directory(tile, error) || !holds_inverted_model(tile)) continue;
      if (mesh_difference(tile / mesh_name, tile_mesh(s, r, t, i, j)).empty()) continue;
      const fs::path aside = set_aside_name(tile);
      run_record::set_aside(tile, aside);
      set_aside += " " + tile.filename().string() + " as " + aside.filename().string() + ",";
      ++count;
    }
  if (set_aside.empty()) return 0;
  set_aside.pop_back();
  log.both(
      " tiles whose inverted model was made on another mesh are set aside whole, so that "
      "each model keeps its mesh:" +
      set_aside);
  return count;
}

void clear_tile_folders(const Setup& s, const InversionFiles& f, const TileLayout& t, RunLog& log) {
  const fs::path folder = conprog::native_path(s.DATAD);
  const std::string matrix = s.ISMAG ? "maginv3d.mtx" : "gzinv3d.mtx";
  // The tile's data file and topography, which the run writes anew: an earlier one left
  // where this run writes none would be taken for this run's. So would the observation file
  // that the sensitivity reads, unless regional removal writes it first.
  std::vector<std::string> written = {tile_data_name(s), f.OTOPOF};
  if (!s.REMREG) written.push_back(f.OMAGF);
  int matrices = 0;
  for (const std::string& tile_name : tiles_of(t)) {
    const fs::path tile = folder / tile_name;
    std::error_code error;
    if (!fs::is_directory(tile, error)) continue;
    if (fs::exists(fs::symlink_status(tile / matrix, error)) &&
        run_record::remove_file(tile / matrix) == 0)
      ++matrices;
    for (const std::string& name : written) remove_earlier_file(tile, name);
  }
  if (matrices > 0)
    log.both(" removed " + matrix + " of an earlier run from " + std::to_string(matrices) +
             (matrices == 1 ? " tile" : " tiles") + ", so that the scripts compute it anew");
}

std::string merged_model_note(const Setup& s, bool tiles_set_aside) {
  const std::string merged = s.ISMAG ? "maginv3d.sus" : "gzinv3d.den";
  std::error_code error;
  if (!fs::exists(fs::symlink_status(conprog::native_path(s.DATAD) / merged, error))) return {};
  return " " + merged +
         ", the merged model of an earlier run, is written anew from the refined model; the "
         "tiles' inverted models stay in their folders" +
         std::string(tiles_set_aside ? ", those made on another mesh in the folders set aside"
                                     : "");
}

void remove_earlier_file(const fs::path& folder, const std::string& name) {
  const fs::path file = conprog::native_path(name);
  if (is_plain_name(file)) run_record::remove_file(folder / file);
}

}  // namespace ostrel::avocet

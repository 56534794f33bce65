#include "avocet/earlier_run.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <system_error>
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

// The entries of the output folder that carry a tile's name, by tile.
std::map<std::string, std::vector<std::string>> tile_entries(const fs::path& folder) {
  std::map<std::string, std::vector<std::string>> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string tile = tile_of(name);
    if (!tile.empty()) found[tile].push_back(name);
  }
  if (error) throw FileError("read the folder", folder, error.value());
  for (auto& [tile, names] : found) std::sort(names.begin(), names.end());
  return found;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (n > 0) text += n + 1 == names.size() ? " and " : ", ";
    text += names[n];
  }
  return text;
}

// "12 x 10 x 6 cells".
std::string cells_of(const ubc::Mesh32& m) {
  return std::to_string(m.nx()) + " x " + std::to_string(m.ny()) + " x " + std::to_string(m.nz()) +
         " cells";
}

// Adds to `differences` how the mesh file on disk differs from `mesh`, if it does.
void compare_mesh(const fs::path& path, const Mesh3& mesh, std::vector<std::string>& differences) {
  const std::string name = path.string();
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    differences.push_back(name + " is not there");
    return;
  }
  ubc::Mesh32 there;
  try {
    there = ubc::read_mesh_file(path, name);
  } catch (const std::exception& unreadable) {
    differences.push_back(unreadable.what());
    return;
  }
  const ubc::Mesh32 wanted = mesh_file_of(mesh);
  if (cells_of(there) != cells_of(wanted))
    differences.push_back(name + " has " + cells_of(there) + ", this setup gives " +
                          cells_of(wanted));
  else if (there != wanted)
    differences.push_back(name + " is not the mesh this setup gives (its origin or widths)");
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
  const std::set<std::string> ours = tiles_of(t);
  for (const auto& [tile, names] : tile_entries(folder)) {
    std::error_code error;
    if (!ours.contains(tile) && fs::is_directory(fs::symlink_status(folder / tile, error)))
      differences.push_back((folder / tile).string() + " is not a tile of this setup");
  }
  if (differences.empty()) return;
  std::string message = " cannot update the tiles: " + differences.front();
  if (const std::size_t more = differences.size() - 1; more > 0)
    message +=
        " (and " + std::to_string(more) + (more == 1 ? " more difference)" : " more differences)");
  throw Stop(message + "; run without -update to write them anew");
}

void remove_other_tiles(const Setup& s, const TileLayout& t, RunLog& log) {
  const fs::path folder = conprog::native_path(s.DATAD);
  const std::set<std::string> ours = tiles_of(t);
  for (const auto& [tile, names] : tile_entries(folder)) {
    if (ours.contains(tile)) continue;
    std::vector<std::string> removed;
    for (const std::string& name : names) {
      const fs::path path = folder / name;
      const bool script = name != tile;
      std::error_code error;
      const fs::file_status found = fs::symlink_status(path, error);
      if (fs::is_symlink(found)) {
        log.both(" " + name + " is left as it is: a link, not a tile " +
                 (script ? "script" : "folder"));
      } else if (script ? !fs::is_regular_file(found) : !fs::is_directory(found)) {
        log.both(" " + name + " is left as it is: not a " + (script ? "file" : "folder"));
      } else {
        if (script)
          run_record::remove_file(path);
        else
          run_record::remove_folder(path);
        removed.push_back(name);
      }
    }
    if (!removed.empty())
      log.both(" removed " + listed(removed) + " of an earlier run with other tiles");
  }
}

void clear_tile_folder(const Setup& s, const InversionFiles& f, const std::string& tile_folder) {
  const fs::path tile = conprog::native_path(s.DATAD) / tile_folder;
  std::error_code error;
  if (!fs::is_directory(tile, error)) return;
  const std::vector<std::string> magnetic = {"mag.dat",      "mag.obs",      "maginv3d.mod",
                                             "tilenull.sus", "magfor3d.mag", "maginv3d.mtx",
                                             "maginv3d.sus", "maginv3d.pre"};
  const std::vector<std::string> gravity = {"grav.dat",     "grav.obs",   "gzinv3d.mod",
                                            "tilenull.den", "obs.grv",    "gzinv3d.mtx",
                                            "gzinv3d.den",  "gzinv3d.pre"};
  for (const std::string& name : s.ISMAG ? magnetic : gravity) remove_earlier_file(tile, name);
  remove_earlier_file(tile, f.OMAGF);
  remove_earlier_file(tile, f.OTOPOF);
}

void remove_earlier_file(const fs::path& folder, const std::string& name) {
  const fs::path file = conprog::native_path(name);
  if (is_plain_name(file)) run_record::remove_file(folder / file);
}

}  // namespace ostrel::avocet

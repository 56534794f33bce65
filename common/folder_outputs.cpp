/*
 * Snapshots every entry under the folder with lstat when built. remove_written takes a new
 * snapshot and deletes each file that is new or differs in device, inode, size or modification
 * time, unless spared, then removes new folders left empty, deepest first. Files recorded as
 * written outside the folder go first, the latest recorded first. The destructor does this unless
 * keep was called, and each removal retakes the snapshot, so a later call removes only what
 * changed since.
 */
#include "common/folder_outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace ostrel {
namespace fs = std::filesystem;

FolderOutputs::FolderOutputs(fs::path folder) : folder_(std::move(folder)) {
  before_ = tree_of(folder_);
}

FolderOutputs::~FolderOutputs() {
  if (!kept_) remove_written();
}

std::map<fs::path, FolderOutputs::Identity> FolderOutputs::tree_of(const fs::path& folder) {
  std::map<fs::path, Identity> tree;
  const auto add = [&tree](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    Identity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<std::uintmax_t>(info.st_size);
    identity.changed_ns =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.is_folder = S_ISDIR(info.st_mode);
    tree[path] = identity;
  };
  std::error_code error;
  // symlink_status keeps a link to a folder, or a missing folder, from being walked; the snapshot
  // is then empty.
  if (!fs::is_directory(fs::symlink_status(folder, error))) return tree;
  add(folder);
  // The walk ends at its first error, leaving the snapshot with only what was read so far.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    add(it->path());
  return tree;
}

void FolderOutputs::spare(const fs::path& file) {
  std::error_code error;
  spared_.push_back(fs::weakly_canonical(fs::absolute(file, error), error));
}

int FolderOutputs::remove_written() {
  int removed = 0;
  std::error_code error;
  for (auto file = outside_.rbegin(); file != outside_.rend(); ++file)
    if (fs::remove(*file, error)) ++removed;
  outside_.clear();
  const auto now = tree_of(folder_);
  std::vector<fs::path> folders;
  for (const auto& [path, identity] : now) {
    const auto was = before_.find(path);
    if (identity.is_folder) {
      if (was == before_.end()) folders.push_back(path);
    } else if (was == before_.end() || !(was->second == identity)) {
      // Spared files are matched by their canonical absolute form, as stored by spare, so a
      // relative or linked path still matches.
      const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
      if (std::find(spared_.begin(), spared_.end(), canonical) != spared_.end()) continue;
      if (fs::remove(path, error)) ++removed;
    }
  }
  // Deepest first, so that a folder is empty when its turn comes; a folder that still
  // holds something (not written by the run) stays.
  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const fs::path& folder : folders)
    if (fs::is_empty(folder, error) && fs::remove(folder, error)) ++removed;
  before_ = tree_of(folder_);
  return removed;
}

}  // namespace ostrel

// Where the Windows paths of the cluster settings live on this system. The work drive and
// folder, the network share and older stored folders are Windows texts ("C:\temp\x",
// "\\server\share\x"): they travel as written in commands, files and settings, and Heron's
// own file work reaches them through this mapper:
//   "X:\rest"              -> <drive root>/X/rest            (the letter in upper case)
//   "\\<this computer>\X\rest" or "\\.\X\rest"
//                          -> <drive root>/X/rest            (a drive shared by this computer)
//   "\\server\share\rest"  -> <share root>/<server in lower case>/<share>/rest
//   "\rest"                -> /rest                          (the work drive "/")
//   anything else          -> the path itself, "\" read as "/" (a folder typed by hand)
// The two roots are settings of the section "PathMapping" ("DriveRoot", "ShareRoot");
// by default ~/Ostrel/drives and ~/Ostrel/shares. A Windows path with a ".." step is refused,
// so no text can reach outside its root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace ostrel::heron {

class PathMapper {
 public:
  // A mapper with the roots given (empty: the defaults under the home folder).
  PathMapper(std::filesystem::path drive_root, std::filesystem::path share_root,
             std::string computer_name);
  // The mapper of the roots kept in the settings store, for this computer.
  static PathMapper from_settings(std::string computer_name);

  const std::filesystem::path& drive_root() const { return drive_root_; }
  const std::filesystem::path& share_root() const { return share_root_; }

  // Returns the native form of the path, keeping a trailing separator; for an empty path or
  // a Windows path with a ".." step or a malformed drive or share, the failure "the path
  // <path> cannot be reached".
  Result<std::filesystem::path> native(std::string_view path) const;

  // Returns the native folder of a drive letter.
  std::filesystem::path drive_folder(char letter) const;
  // Returns the letters of the drives whose folders exist under the drive root, in order.
  std::vector<char> mapped_drives() const;

 private:
  std::optional<std::filesystem::path> native_or_none(std::string_view path) const;

  std::filesystem::path drive_root_;
  std::filesystem::path share_root_;
  std::string computer_name_;
};

}  // namespace ostrel::heron

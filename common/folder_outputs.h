// What one run writes into a folder tree. A run that fails part way removes every file it
// wrote there and every folder it made (once empty), so a folder never holds complete-
// looking files of a failed run beside missing ones; files the run did not write are never
// touched. The run's files are told apart by a snapshot taken before the run: a file that is
// new, or whose identity, size or time of change differs from the snapshot, was written by it.
// Links are removed as links, never followed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace ostrel {

class FolderOutputs {
 public:
  // Takes the snapshot of the folder's tree (none when the folder does not exist yet).
  explicit FolderOutputs(std::filesystem::path folder);
  // Removes what the run wrote, unless kept.
  ~FolderOutputs();
  FolderOutputs(const FolderOutputs&) = delete;
  FolderOutputs& operator=(const FolderOutputs&) = delete;

  // Records a file outside the folder that the run has written.
  void wrote(const std::filesystem::path& file) { outside_.push_back(file); }
  // Keeps a file of the folder whatever way the run ends (a log that tells why it failed).
  void spare(const std::filesystem::path& file);
  // The run has ended well: everything stays.
  void keep() { kept_ = true; }
  // Removes now what the run wrote; returns the number of files and folders removed.
  int remove_written();

 private:
  struct Identity {
    std::uintmax_t device = 0, inode = 0, size = 0;
    std::int64_t changed_ns = 0;
    bool is_folder = false;
    bool operator==(const Identity&) const = default;
  };
  static std::map<std::filesystem::path, Identity> tree_of(const std::filesystem::path& folder);

  std::filesystem::path folder_;
  std::map<std::filesystem::path, Identity> before_;
  std::vector<std::filesystem::path> outside_;
  std::vector<std::filesystem::path> spared_;
  bool kept_ = false;
};

}  // namespace ostrel

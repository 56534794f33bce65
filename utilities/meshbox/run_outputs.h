// What one run of a program has written: the folder it made and the files it wrote
// whole. A run that fails part-way removes them again, so it leaves nothing behind but
// what was there before; files that it did not write are never touched.
#pragma once

#include <filesystem>
#include <vector>

namespace ostrel::meshbox {

class RunOutputs {
 public:
  RunOutputs() = default;
  // Removes the files written and the folder made (when empty), unless kept.
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Makes the folder unless it exists (an existing one is used as it is).
  void make_folder(const std::filesystem::path& folder);
  // Records a file that the run has written.
  void wrote(const std::filesystem::path& file) { files_.push_back(file); }
  // The run has ended well: everything stays.
  void keep() { kept_ = true; }

 private:
  std::vector<std::filesystem::path> files_;
  std::filesystem::path made_folder_;
  bool kept_ = false;
};

}  // namespace ostrel::meshbox

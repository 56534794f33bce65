// One run at a time owns a folder.
//
// A hold is an exclusive flock on the folder itself: it adds no file to the folder, and it
// goes with the last descriptor of the process that took it however that process ends, so a
// killed run holds nothing and the next run needs no clean-up. A program it starts that
// should hold the folder until it has ended (an assembler writing into the folder) gets the
// descriptor (descriptor()). Holds taken twice in one process exclude each other as between
// processes (each take opens the folder anew).
// A file system that cannot lock (some network shares) gives a hold that excludes nothing;
// exclusive() tells.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "fileio/descriptor.h"

namespace ostrel {

class FolderHold {
 public:
  FolderHold() = default;

  // Takes `folder` (an existing folder) if no other run holds it; otherwise returns a hold
  // that is not held(). Throws FileError when the folder cannot be opened.
  static FolderHold try_take(const std::filesystem::path& folder);
  // Takes `folder`, waiting for the run that holds it to end; `before_waiting` is called
  // once when the folder is found held (to say so). Throws FileError as try_take.
  static FolderHold take(const std::filesystem::path& folder,
                         const std::function<void()>& before_waiting);

  // The process that took another run's hold of a folder.
  struct Holder {
    long long process = 0;  // 0: not known
    std::string program;    // its program's name, as the system gives it
  };
  // Returns the process that took the hold of `folder` and still runs, when the system
  // tells (a hold a program inherited from a process that has ended names no process).
  static Holder holder(const std::filesystem::path& folder);

  // Returns whether this hold owns its folder.
  bool held() const { return descriptor_.get() >= 0; }
  // Returns whether the hold excludes other runs (false on a file system without locks).
  bool exclusive() const { return exclusive_; }
  // Returns whether `folder` is the folder held: false once the folder held was removed or
  // renamed (by the run that held it before, say) and another stands, or none, under its name.
  bool holds(const std::filesystem::path& folder) const;
  // Returns the hold's descriptor (-1 when not held), for a single program that is to keep
  // the hold until it ends (one duplicated onto its own number in that program only).
  int descriptor() const { return descriptor_.get(); }
  // Gives the folder up (the programs that kept the hold still hold it).
  void release() { descriptor_.reset(); }

 private:
  Descriptor descriptor_;
  bool exclusive_ = false;
};

}  // namespace ostrel

// A private world for a test program: HOME, the XDG folders and TMPDIR point at a fresh
// folder, so no test reads or writes the developer's own settings or leaves files behind.
#pragma once

#include <filesystem>

namespace ostrel::test {

class PrivateEnvironment {
 public:
  // Makes the fresh folder and points the environment at it; exits with status 2 when the
  // folder cannot be made (nothing could run safely then).
  PrivateEnvironment();
  // Removes the folder and all that the program left in it.
  ~PrivateEnvironment();
  PrivateEnvironment(const PrivateEnvironment&) = delete;
  PrivateEnvironment& operator=(const PrivateEnvironment&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace ostrel::test

/*
 * The constructor makes a folder with mkdtemp under the system temporary folder and points six
 * environment variables at subfolders of it; the destructor deletes the whole tree. The temporary
 * folder is looked up before TMPDIR is changed.
 */
#include "support/private_environment.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace ostrel::test {

PrivateEnvironment::PrivateEnvironment() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then names the folder that was
  // made.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  root_ = pattern;
  const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                         {"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_DATA_HOME", "data"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_RUNTIME_DIR", "runtime"},
                                                         {"TMPDIR", "tmp"}};
  for (const auto& [variable, name] : folders) {
    const auto folder = root_ / name;
    std::filesystem::create_directories(folder);
    // Sets each folder to read, write and search for its owner only, with nothing for anyone else.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ::setenv(variable, folder.c_str(), 1);
  }
}

PrivateEnvironment::~PrivateEnvironment() {
  std::error_code ignored;
  // Errors are ignored so that the destructor never throws.
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace ostrel::test

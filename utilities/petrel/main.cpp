#include <iostream>

#include "fileio/run_files.h"
#include "petrel/petrel.h"

int main(int argc, char** argv) {
  // A stop signal ends the run as a failure does: what it wrote is undone.
  ostrel::RunFiles::catch_stop_signals(stderr, " ");
  const ostrel::petrel::Options options{{argv + 1, argv + argc}};
  return ostrel::petrel::run(options, std::cin, std::cout, std::cerr);
}
